# The light on PTE22 as ADC0 reads it every 100 ms: a percentage on the
# LCD and, when it changes, a line with a bar of one '#' per 5 %.
wait "ADC example: the ambient light on PTE22 as a percentage and a bar\r\n"
wait "light   0% [                    ]\r\n"
expect-lcd "   0"
light 50
wait "light  50% [##########          ]\r\n"
expect-lcd "  50"
light 100
wait "light 100% [####################]\r\n"
expect-lcd " 100"
# Between the bar's steps: 33 % fills six of the twenty, 7 % one; 4 % none.
light 33
wait "light  33% [######              ]\r\n"
expect-lcd "  33"
light 7
wait "light   7% [#                   ]\r\n"
light 4
wait "light   4% [                    ]\r\n"
expect-lcd "   4"
# A light that stays the same prints nothing more.
delay 500ms
expect-output ""
light 0
wait "light   0% [                    ]\r\n"
expect-lcd "   0"
