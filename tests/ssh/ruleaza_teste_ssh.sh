#!/usr/bin/env bash
# Runs the SSH tests against a real OpenSSH sshd on a free loopback port, with its own host key
# and configuration, and a throwaway account with a random password. The account is removed and
# sshd is stopped (by its PID) on every way out, failures included.
#   ruleaza_teste_ssh.sh <test_retea_ssh binary> [gtest arguments...]
# Needs root (to create the account and run sshd); exits 77 (skipped) otherwise.
set -euo pipefail

BINAR=${1:?folosire: ruleaza_teste_ssh.sh <binar test_retea_ssh> [argumente gtest]}
shift
SSHD=/usr/sbin/sshd

if [[ $(id -u) -ne 0 || ! -x $SSHD ]]; then
  echo "ssh: trebuie root și $SSHD; testele SSH sunt sărite" >&2
  exit 77
fi

DIR=$(mktemp -d /tmp/velkora-ssh.XXXXXX)
chmod 755 "$DIR"
UTILIZATOR="vk$(od -An -N4 -tx1 /dev/urandom | tr -d ' \n')"
PAROLA="$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')"
PID_SSHD=""
CONT_CREAT=0

curata() {
  local stare=$?
  if [[ -n $PID_SSHD ]] && kill -0 "$PID_SSHD" 2>/dev/null; then
    kill "$PID_SSHD" 2>/dev/null || true
    wait "$PID_SSHD" 2>/dev/null || true
  fi
  if ((CONT_CREAT)); then
    userdel -r "$UTILIZATOR" >/dev/null 2>&1 || userdel "$UTILIZATOR" >/dev/null 2>&1 || true
  fi
  rm -rf "$DIR"
  exit "$stare"
}
trap curata EXIT
trap 'exit 130' INT TERM

# A free port: bind port 0 and keep what the kernel chose.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

ssh-keygen -q -t ed25519 -N "" -f "$DIR/cheie_gazda" >/dev/null
# A different key, for the "changed host key" case.
ssh-keygen -q -t ed25519 -N "" -f "$DIR/alta_cheie" >/dev/null
# A key of another type, for a host listed only with a key the server does not have.
ssh-keygen -q -t rsa -b 2048 -N "" -f "$DIR/cheie_rsa" >/dev/null

cat >"$DIR/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $PORT
HostKey $DIR/cheie_gazda
PidFile $DIR/sshd.pid
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
PermitRootLogin no
UsePAM no
AllowUsers $UTILIZATOR
LogLevel VERBOSE
MaxStartups 50
StrictModes no
Subsystem sftp internal-sftp
EOF

useradd -m -d "$DIR/acasa" -s /bin/sh "$UTILIZATOR"
CONT_CREAT=1
echo "$UTILIZATOR:$PAROLA" | chpasswd

mkdir -p /run/sshd
"$SSHD" -t -f "$DIR/sshd_config"
"$SSHD" -D -f "$DIR/sshd_config" -E "$DIR/sshd.log" &
PID_SSHD=$!

# Ready when the port accepts connections (bounded wait, no fixed sleep).
for _ in $(seq 1 200); do
  if python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $PORT), 1)" 2>/dev/null; then
    break
  fi
  kill -0 "$PID_SSHD" 2>/dev/null || { echo "ssh: sshd s-a oprit" >&2; cat "$DIR/sshd.log" >&2; exit 1; }
  sleep 0.05
done

CHEIE=$(cut -d' ' -f1,2 "$DIR/cheie_gazda.pub")
ALTA=$(cut -d' ' -f1,2 "$DIR/alta_cheie.pub")
echo "[127.0.0.1]:$PORT $CHEIE" >"$DIR/known_hosts"
echo "[127.0.0.1]:$PORT $ALTA" >"$DIR/known_hosts_schimbat"
echo "[127.0.0.2]:$PORT $CHEIE" >"$DIR/known_hosts_alta_gazda"
: >"$DIR/known_hosts_gol"
RSA=$(cut -d' ' -f1,2 "$DIR/cheie_rsa.pub")
echo "[127.0.0.1]:$PORT $RSA" >"$DIR/known_hosts_alt_tip"
# The wrong key first, then the right one: a match with any listed key is enough.
printf '%s\n%s\n' "[127.0.0.1]:$PORT $ALTA" "[127.0.0.1]:$PORT $CHEIE" >"$DIR/known_hosts_doua"
# Hashed host names, as OpenSSH writes them with HashKnownHosts.
cp "$DIR/known_hosts" "$DIR/known_hosts_hash"
ssh-keygen -q -H -f "$DIR/known_hosts_hash" >/dev/null 2>&1
rm -f "$DIR/known_hosts_hash.old"

PARAMETRI="$DIR/parametri"
(
  umask 077
  cat >"$PARAMETRI" <<EOF
port=$PORT
utilizator=$UTILIZATOR
parola=$PAROLA
known_hosts=$DIR/known_hosts
known_hosts_schimbat=$DIR/known_hosts_schimbat
known_hosts_alta_gazda=$DIR/known_hosts_alta_gazda
known_hosts_gol=$DIR/known_hosts_gol
known_hosts_alt_tip=$DIR/known_hosts_alt_tip
known_hosts_doua=$DIR/known_hosts_doua
known_hosts_hash=$DIR/known_hosts_hash
jurnal=$DIR/sshd.log
dosar=$DIR
EOF
)

# Bounded below the test's own time-out, so that the clean-up above always gets to run.
set +e
timeout --kill-after=10 240 "$BINAR" --parametri="$PARAMETRI" "$@"
stare=$?
set -e
if ((stare != 0)); then
  echo "---- jurnalul sshd ----" >&2
  cat "$DIR/sshd.log" >&2
fi
exit $stare
