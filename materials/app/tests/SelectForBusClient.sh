#!/bin/sh
# Drives the program as automation clients do, on the program's session bus: gdbus, busctl and python3 ask
# "taskinfo"; a first client's Select keeps the main window selecting while a second client's Select is refused.
# Results go to the folder named by $1; ends 0 when every answer was as expected.
set -e
out=$1
name=com.zorvan.Materials
root=/com/zorvan/Materials
iface=com.zorvan.Materials.Provider
fail() { echo "$*" >&2; exit 1; }
# Started with the program: its name is on the bus once it serves.
gdbus wait --session --timeout 60 $name || fail "the program took no name on the bus"

# A client that makes two providers and holds them while the one-shot tools below take turns with them: each tool
# run is a process of its own, and a provider nobody holds goes a moment after its last caller left. When told, it
# selects on the first provider: it says "selecting" once its Select is on the bus ahead of anything sent after (a
# call of its own to the bus answered after it), and waits for the selection's answer, which comes when the program
# ends.
said=$out/providers.fifo
told=$out/select.fifo
rm -f "$said" "$told"
mkfifo "$said" "$told"
/usr/bin/python3 - "$told" > "$said" <<'PY' &
import dbus, dbus.lowlevel, sys
bus = dbus.SessionBus()
root = bus.get_object('com.zorvan.Materials', '/com/zorvan/Materials')
providers = [root.CreateProvider(dbus_interface='com.zorvan.Materials.Server') for _ in range(2)]
for p in providers:
    print(p)
sys.stdout.flush()
with open(sys.argv[1]) as told:
    told.readline()
select = dbus.lowlevel.MethodCallMessage('com.zorvan.Materials', providers[0], 'com.zorvan.Materials.Provider', 'Select')
select.append(True, '', dbus.Int64(0), signature='bsx')
answered = bus.send_message_with_reply(select, lambda reply: None, timeout_s=3600, require_main_loop=False)
bus.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'GetId', '', ())
print('selecting')
sys.stdout.flush()
answered.block()
PY
holder=$!
trap 'kill $holder 2>/dev/null' EXIT
exec 3< "$said"
{ read -r p1 && read -r p2; } <&3 || fail "no providers"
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
echo select > "$told"
read -r selecting <&3 && [ "$selecting" = selecting ] || fail "the first client's Select did not go out"
gdbus call --session --dest $name --object-path "$p2" --method $iface.Select true '' 0 > "$out/select-second.txt"
grep -q "(false, '{AE3141A8-FE1F-5020-82A2-A536D9D3431F}')" "$out/select-second.txt" || fail "second select: $(cat "$out/select-second.txt")"
gdbus call --session --dest $name --object-path "$p2" --method $iface.Response > "$out/select-second-response.txt"
grep -q "'errorcode', <1007>" "$out/select-second-response.txt" || fail "second response: $(cat "$out/select-second-response.txt")"
grep -q "Выбор невозможен" "$out/select-second-response.txt" || fail "second response text"
# The first client stays, selecting, for the picture.
trap - EXIT
exit 0
