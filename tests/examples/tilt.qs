# The accelerometer's data-ready interrupt on PTC5 paces the reads; each
# change of the reading prints one line: g along X, Y, Z and the tilt of
# the X and Y axes above the horizontal, in whole degrees.
wait "Tilt example: MMA8451Q on I2C0, data-ready on PTC5\r\n"
# Lying flat, face up.
accel 0 0 1
wait "x +0.000 g, y +0.000 g, z +1.000 g; tilt x +0, y +0 degrees\r\n"
# The same reading again prints nothing: 10 samples at 50 Hz.
delay 200ms
expect-output ""
# Tilted by 30 degrees about Y: X dips by sin 30.
accel 0.5 0 0.866
wait "x +0.500 g, y +0.000 g, z +0.866 g; tilt x +30, y +0 degrees\r\n"
accel -0.5 0.5 0.707
wait "x -0.500 g, y +0.500 g, z +0.707 g; tilt x -30, y +30 degrees\r\n"
# On its edge, and upside down.
accel 0 -1 0
wait "x +0.000 g, y -1.000 g, z +0.000 g; tilt x +0, y -90 degrees\r\n"
accel 0 0 -1
wait "x +0.000 g, y +0.000 g, z -1.000 g; tilt x +0, y +0 degrees\r\n"
# Beyond the +-2 g range the outputs hold at its end.
accel 3 0 0
wait "x +2.000 g, y +0.000 g, z +0.000 g; tilt x +90, y +0 degrees\r\n"
