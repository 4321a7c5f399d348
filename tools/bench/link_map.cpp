#include "tools/bench/link_map.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace quillop::bench {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// "board/libquillop_board.a(startup_MKL46Z4.cpp.obj)" -> library and member;
// "game/CMakeFiles/quillop_main.dir/main.cpp.obj" -> "main.cpp".
void ModuleOf(const std::string& path, std::string& module, std::string& member) {
  std::string file = path;
  member.clear();
  const auto open = path.find('(');
  if (open != std::string::npos && path.back() == ')') {
    file = path.substr(0, open);
    member = path.substr(open + 1, path.size() - open - 2);
  }
  file = file.substr(file.find_last_of('/') + 1);
  auto strip = [](std::string name) {
    for (const char* suffix : {".obj", ".o"}) {
      const std::string s = suffix;
      if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
        return name.substr(0, name.size() - s.size());
      }
    }
    return name;
  };
  if (member.empty()) {
    module = strip(file);
  } else if (StartsWith(file, "libquillop_")) {
    module = strip(member);  // our own libraries: one module per source
    member.clear();
  } else {
    module = file;
    member = strip(member);
  }
}

std::uint32_t* KindOf(ModuleSize& size, const std::string& section) {
  if (StartsWith(section, ".text")) return &size.text;
  if (StartsWith(section, ".rodata") || section == ".vectors" || section == ".flash_config") return &size.rodata;
  if (StartsWith(section, ".data") || section == ".mydata") return &size.data;
  if (StartsWith(section, ".bss") || StartsWith(section, "COMMON")) return &size.bss;
  return nullptr;
}

}  // namespace

LinkMap ParseLinkMap(const std::string& text) {
  LinkMap map;
  std::istringstream lines(text);
  std::string line;
  bool inMemoryMap = false;
  std::string pendingSection;
  while (std::getline(lines, line)) {
    if (StartsWith(line, "Linker script and memory map")) {
      inMemoryMap = true;
      continue;
    }
    if (!inMemoryMap) {
      continue;
    }
    // An input section: " .name  0xADDR  0xSIZE  file", or its name alone on
    // one line and the rest on the next.
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string word; fields >> word;) {
      f.push_back(word);
    }
    std::string section;
    std::size_t at = 0;
    if (StartsWith(line, " .") || StartsWith(line, " COMMON")) {
      section = f[0];
      at = 1;
      if (f.size() == 1) {
        pendingSection = section;
        continue;
      }
    } else if (!pendingSection.empty() && StartsWith(line, "                0x") && f.size() >= 3) {
      section = pendingSection;
    } else {
      pendingSection.clear();
      continue;
    }
    pendingSection.clear();
    if (f.size() < at + 3 || !StartsWith(f[at], "0x") || !StartsWith(f[at + 1], "0x")) {
      continue;
    }
    const auto size = static_cast<std::uint32_t>(std::strtoul(f[at + 1].c_str(), nullptr, 16));
    std::string module;
    std::string member;
    ModuleOf(f[at + 2], module, member);
    if (std::uint32_t* kind = KindOf(map.modules[module], section)) {
      *kind += size;
    }
    if (!member.empty() && map.members[module].find(member) == std::string::npos) {
      map.members[module] += (map.members[module].empty() ? "" : ", ") + member;
    }
  }
  return map;
}

}  // namespace quillop::bench
