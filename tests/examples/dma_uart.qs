# The header comes from the polled console, the middle line from the buffer
# by DMA (one byte per UART0 transmit request), the summary from the
# console again after the done interrupt: 65 bytes moved, BCR 0, DSR DONE
# only, ERQ cleared by D_REQ. 218 bytes at 115200 baud take about 19 ms.
delay 50ms
expect-output "DMA example: DMA0 channel 0 feeds UART0_D through DMAMUX0 source 3\r\n"
              "This line went from SRAM to UART0_D by DMA0, one byte per TDRE.\r\n"
              "DMA done: 65 bytes sent, BCR 0, DSR 0x01, ERQ cleared by D_REQ, 1 done interrupt\r\n"
# Nothing more: the transfer ran once.
delay 500ms
expect-output ""
