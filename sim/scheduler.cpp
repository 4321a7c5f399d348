#include "sim/scheduler.h"

#include <utility>

namespace quillop::sim {

void Scheduler::advance_to(Cycles when) {
  if (when > now_) {
    now_ = when;
  }
}

Scheduler::EventId Scheduler::schedule(Cycles when, Action action) {
  const EventId id = next_id_++;
  queue_.push(Event{when, id});
  actions_.emplace(id, std::move(action));
  return id;
}

void Scheduler::cancel(EventId id) { actions_.erase(id); }

void Scheduler::drop_cancelled_head() {
  while (!queue_.empty() && actions_.find(queue_.top().id) == actions_.end()) {
    queue_.pop();
  }
}

Cycles Scheduler::next_event_time() {
  drop_cancelled_head();
  return queue_.empty() ? kNever : queue_.top().when;
}

void Scheduler::fire_due() {
  for (;;) {
    drop_cancelled_head();
    if (queue_.empty() || queue_.top().when > now_) {
      return;
    }
    const Event event = queue_.top();
    queue_.pop();
    auto it = actions_.find(event.id);
    Action action = std::move(it->second);
    actions_.erase(it);
    // The action runs at its own stamp, so that what it schedules from
    // now() keeps exact periods however late the core noticed it.
    const Cycles present = now_;
    now_ = event.when;
    action();
    now_ = present;
  }
}

void Scheduler::clear(Cycles now) {
  queue_ = {};
  actions_.clear();
  now_ = now;
}

}  // namespace quillop::sim
