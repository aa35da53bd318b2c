#!/bin/sh
# Run under a session bus of its own on which the program is registered for activation: a client makes a provider
# (the bus starts the program for it) and leaves; prints the whole seconds from the client's leaving to the program's
# end, which the script waits for on the process itself (a pidfd), not by asking again and again.
set -e
/usr/bin/python3 - <<'PY'
import dbus, os, select, sys, time
name = 'com.zorvan.Materials'
bus = dbus.SessionBus(private=True)
try:
    bus.get_object(name, '/com/zorvan/Materials').CreateProvider(dbus_interface='com.zorvan.Materials.Server',
                                                                 timeout=60)
except dbus.DBusException as error:
    sys.exit('no provider: %s' % error)
pid = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus').GetConnectionUnixProcessID(
    name, dbus_interface='org.freedesktop.DBus')
program = os.pidfd_open(int(pid))
left = time.monotonic()
bus.close()
ended = select.poll()
ended.register(program, select.POLLIN)
if not ended.poll(60000):
    sys.exit('the program did not end')
print(round(time.monotonic() - left))
PY
