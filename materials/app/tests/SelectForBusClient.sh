#!/bin/sh
# Drives the program as automation clients do, on the program's session bus: gdbus, busctl and python3 ask
# "taskinfo"; a first client's Select keeps the main window selecting while a second client's Select is refused.
# Results go to the folder named by $1; ends 0 when every answer was as expected.
set -e
out=$1
name=com.zorvan.Materials
root=/com/zorvan/Materials
iface=com.zorvan.Materials.Provider
for attempt in $(seq 1 120); do
    if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner $name 2>/dev/null | grep -q true; then break; fi
    sleep 0.5
done
provider() { gdbus call --session --dest $name --object-path $root --method com.zorvan.Materials.Server.CreateProvider | sed "s/.*'\(.*\)'.*/\1/"; }
fail() { echo "$*" >&2; exit 1; }

p1=$(provider)
gdbus call --session --dest $name --object-path "$p1" --method $iface.ExecuteQuery taskinfo '@a(isv) []' > "$out/gdbus-taskinfo.txt"
grep -q "'TaskVersion', <'3.0'>" "$out/gdbus-taskinfo.txt" || fail "gdbus: $(cat "$out/gdbus-taskinfo.txt")"
grep -q "'ADOConnectionString'" "$out/gdbus-taskinfo.txt" || fail "gdbus: no connection string"
busctl --user call $name "$p1" $iface ExecuteQuery 'sa(isv)' TaskInfo 0 > "$out/busctl-taskinfo.txt"
grep -q '"Version.Num" s "30"' "$out/busctl-taskinfo.txt" || fail "busctl: $(cat "$out/busctl-taskinfo.txt")"
/usr/bin/python3 - "$p1" > "$out/python-taskinfo.txt" <<'PY'
import dbus, sys
bus = dbus.SessionBus()
provider = dbus.Interface(bus.get_object('com.zorvan.Materials', sys.argv[1]), 'com.zorvan.Materials.Provider')
code, message, objects, attributes, request = provider.ExecuteQuery('taskinfo', dbus.Array([], signature='(isv)'))
answer = dict((str(a[1]), str(a[2])) for a in attributes)
print(int(code), answer['TaskVersion'], answer['Version.Num'], answer['Version.SubNum'], answer['ConnectionType'])
PY
grep -q "^0 3.0 30 0 ADO$" "$out/python-taskinfo.txt" || fail "python3: $(cat "$out/python-taskinfo.txt")"

# The first client selects; its call is answered when the selection ends.
gdbus call --session --timeout 600 --dest $name --object-path "$p1" --method $iface.Select true '' 0 > "$out/select-first.txt" 2>&1 &
sleep 3
p2=$(provider)
gdbus call --session --dest $name --object-path "$p2" --method $iface.Select true '' 0 > "$out/select-second.txt"
grep -q "(false, '{AE3141A8-FE1F-5020-82A2-A536D9D3431F}')" "$out/select-second.txt" || fail "second select: $(cat "$out/select-second.txt")"
gdbus call --session --dest $name --object-path "$p2" --method $iface.Response > "$out/select-second-response.txt"
grep -q "'errorcode', <1007>" "$out/select-second-response.txt" || fail "second response: $(cat "$out/select-second-response.txt")"
grep -q "Выбор невозможен" "$out/select-second-response.txt" || fail "second response text"
exit 0
