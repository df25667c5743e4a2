# demo-exchange.sh: sourced by the package checks, which try the demo slave
# a package installs (quorvane-demo-slave) as a user would: started on a
# port the system picks, it says where it serves, answers a read and
# prints a write in words.

# demo_port LOG: waits (at most a minute) until the demo slave whose
# output goes to LOG says its port, and prints it.
demo_port() {
  local port
  for _ in $(seq 600); do
    port=$(sed -n 's/^Demo slave: Modbus TCP on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$1" | head -1)
    if [ -n "$port" ] && grep -q 'press Connect\.' "$1"; then
      echo "$port"
      return 0
    fi
    sleep 0.1
  done
  echo "the demo slave did not say its port:" >&2
  cat "$1" >&2
  return 1
}

# demo_exchange PORT LOG: Modbus TCP frames from bash's own connection,
# byte for byte: a read of holding registers 1-3 of unit 1 (1000, 1001,
# 1002 in the demo's map) and a write of 4321 to register 5; the write
# must then stand in LOG in words.
demo_exchange() {
  local port=$1 log=$2 fd answer
  exec {fd}<>"/dev/tcp/127.0.0.1/$port" || return 1
  printf '\x00\x01\x00\x00\x00\x06\x01\x03\x00\x00\x00\x03' >&"$fd"
  answer=$(timeout 20 head -c 15 <&"$fd" | od -An -tx1 | tr -s ' \n' ' ')
  echo "read: $answer"
  [ "$answer" = " 00 01 00 00 00 09 01 03 06 03 e8 03 e9 03 ea " ] || { exec {fd}>&-; return 1; }
  printf '\x00\x02\x00\x00\x00\x06\x01\x06\x00\x04\x10\xe1' >&"$fd"
  answer=$(timeout 20 head -c 12 <&"$fd" | od -An -tx1 | tr -s ' \n' ' ')
  exec {fd}>&-
  echo "write: $answer"
  [ "$answer" = " 00 02 00 00 00 06 01 06 00 04 10 e1 " ] || return 1
  # Printed before the answer went out (on Windows with CR LF line ends).
  tr -d '\r' <"$log" | grep -x 'write 06: unit 1, register 400005 (wire 4) = 4321 (0x10E1)'

}
