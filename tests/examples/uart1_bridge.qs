# UART1 on PTE0/PTE1 at 115200 baud bridged to the console on UART0: each
# line from one port goes out on the other after the name of the port it
# came from.
wait "UART example: UART1 on PTE0/PTE1 at 115200 baud, bridged to UART0\r\n"
uart1 wait "UART1 bridge ready\r\n"
uart1 send "hello\r"
wait "uart1: hello\r\n"
send "hi there\r"
uart1 wait "uart0: hi there\r\n"
# A line feed after the carriage return is dropped: CR has ended the line.
uart1 send "one\r\ntwo\r\n"
wait "uart1: one\r\nuart1: two\r\n"
# A line without its CR yet: the prefix and its bytes go at once.
uart1 send "abc"
wait "uart1: abc"
uart1 send "def\r"
wait "def\r\n"
# Both ways at once: UART1's bytes arrive by interrupt while the main loop
# is sending the console's line on UART1, and none is lost.
send "from the console, a longer line of forty\r"
uart1 send "from UART1, another line of some length\r"
wait "uart1: from UART1, another line of some length\r\n"
uart1 wait "uart0: from the console, a longer line of forty\r\n"
delay 50ms
expect-output ""
uart1 expect-output ""
