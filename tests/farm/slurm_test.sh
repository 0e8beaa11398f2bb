#!/usr/bin/env bash
# The Slurm recipe of docs/animations.md (docs/farm/slurm-submit.sh with the job script slurm-frames.sh)
# on a cluster of one node that the test starts in its own folder: munged with a key and
# socket of its own, slurmctld and slurmd on the loopback with ports of their own, state,
# spool and logs in the folder; the clients find it through SLURM_CONF. Nothing outside the
# folder is read or changed (the system's munged and Slurm services play no part).
#
# Without the controller, the recipe stops with its reason. With it, 60 frames in a job
# array of 6 tasks (numbered 1-6) are the one run's, byte for byte, and the join job after
# them shows them. Then a fresh array (numbered 0-5) is cancelled midway (scancel): the
# frames it finished stay, and submitting the recipe again (--missing) completes the set,
# drawing only what was missing. The frames folder never shows a partial frame meanwhile.
#
#   slurm_test.sh PROGRAM SOURCE_DIR BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"

for tool in munged mungekey slurmctld slurmd sbatch squeue scancel scontrol sinfo; do
    command -v "$tool" >/dev/null ||
        skip "$tool is not installed (scripts/install-deps test installs munge and slurm-wlm)"
done
command -v ffmpeg >/dev/null || skip "ffmpeg is not installed (scripts/install-deps test installs it)"
[ "$(id -u)" -eq 0 ] || skip "a Slurm node of its own needs root (slurmd starts the jobs)"
# slurmd will not start without a cgroup file system (version 2, or hierarchies of version 1).
compgen -G '/sys/fs/cgroup/cgroup.procs' >/dev/null ||
    compgen -G '/sys/fs/cgroup/*/cgroup.procs' >/dev/null ||
    skip "slurmd needs a cgroup file system mounted on /sys/fs/cgroup (none in this container or chroot)"

# munged checks that every folder above its socket may be entered by all.
chmod 711 "$work"
cluster=$work/cluster
mkdir -m 755 "$cluster"
mkdir "$cluster/state" "$cluster/spool"

# A port no one listens on, for each daemon.
free_port() {
    local p
    while :; do
        p=$((20000 + RANDOM % 30000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
    done
}
ctld_port=$(free_port)
slurmd_port=$(free_port)
[ "$slurmd_port" != "$ctld_port" ] || slurmd_port=$((ctld_port + 1))

# Starts a daemon in the foreground of a background job; stopped by its number at the end,
# which is kept in started[NAME].
declare -A started=()
start() {
    local name=$1
    shift
    "$@" >"$cluster/$name.out" 2>&1 &
    local pid=$!
    started[$name]=$pid
    cleanups+=("kill $pid 2>/dev/null; wait $pid 2>/dev/null")
}

mungekey --create --keyfile="$cluster/munge.key"
start munged munged --foreground --socket="$cluster/munge.socket" --key-file="$cluster/munge.key" \
    --pid-file="$cluster/munged.pid" --log-file="$cluster/munged.log" --seed-file="$cluster/munged.seed"
for ((i = 0; i < 100; i++)); do [ -S "$cluster/munge.socket" ] && break; sleep 0.1; done
[ -S "$cluster/munge.socket" ] || fail "munged did not start: $(cat "$cluster/munged.out")"

: >"$cluster/plugstack.conf"
cat >"$cluster/slurm.conf" <<CONF
ClusterName=fourdtest
SlurmctldHost=localhost
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
AuthType=auth/munge
AuthInfo=socket=$cluster/munge.socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
PlugStackConfig=$cluster/plugstack.conf
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
KillWait=10
NodeName=localhost NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=2 State=UNKNOWN
PartitionName=frames Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$cluster/slurm.conf
# No controller yet: the submission stops with its reason, before sbatch.
status=0
bash "$source_dir/docs/farm/slurm-submit.sh" >out 2>err || status=$?
[ $status -eq 1 ] && grep -q "no Slurm controller answers here" err ||
    fail "a submission without a controller: status $status, $(cat err)"
start slurmctld slurmctld -D -c -f "$SLURM_CONF"
start slurmd slurmd -D -N localhost -f "$SLURM_CONF"
# The node's state; empty while slurmctld does not answer (asked for 5 s at most).
node_state() { timeout 5 sinfo -h -n localhost -o %t 2>/dev/null || true; }
# Up within 30 s, or a failure with the daemons' last lines as soon as one of them ended.
up=0
for ((deadline = SECONDS + 30; SECONDS < deadline; )); do
    [ "$(node_state)" = idle ] && { up=1; break; }
    for name in slurmctld slurmd; do
        kill -0 "${started[$name]}" 2>/dev/null || fail "$name ended: $(tail -n 5 "$cluster/$name.out")"
    done
    sleep 0.1
done
[ $up -eq 1 ] || fail "the node did not come up in 30 s: $(tail -n 5 "$cluster"/*.out)"

# Waits until the jobs have left the queue (at most $2 seconds).
wait_for() {
    local jobs=$1 limit=$2 i
    for ((i = 0; i < limit * 10; i++)); do
        [ -z "$(squeue -h -j "$jobs" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    fail "jobs $jobs still queued after $limit s: $(squeue)"
}
# Every task of the array ended well.
all_completed() {
    local states
    states=$(scontrol -o show job "$1" | grep -o 'JobState=[A-Z]*' | sort | uniq -c)
    [[ $states =~ ^\ *[0-9]+\ JobState=COMPLETED$ ]] || fail "job $1 did not complete: $states"
}
submit() { bash "$source_dir/docs/farm/slurm-submit.sh" "$@"; }
visible_frames() { find frames -maxdepth 1 -name 'bild-*.png' | wc -l; }

export FRAMES=60
make_start
make_reference ref 60

# The job array of 6 tasks and the join after it.
watch_frames frames ref
read -r array join < <(submit --array=1-6 --cpus-per-task=1)
wait_for "$array,$join" 120
all_completed "$array"
all_completed "$join"
same_frames frames ref 60 || fail "the array's frames are not the one run's"
film_is_frames film.mkv frames
stop_watching
echo "slurm: 6 tasks made the one run's 60 frames; the join job the film"

# Cancelled midway, then submitted again.
rm -rf frames film.mkv
mkdir frames
watch_frames frames ref
read -r array join < <(submit --array=0-5 --cpus-per-task=1)
for ((i = 0; i < 1200; i++)); do
    [ "$(visible_frames)" -ge 8 ] && break
    sleep 0.02
done
scancel "$array"
wait_for "$array,$join" 60
kept=$(visible_frames)
((kept < 60)) || fail "the array ended before it was cancelled"
[ ! -e film.mkv ] || fail "a film was joined after a cancel"
[ -z "$(find frames -name '.*')" ] || fail "the cancelled tasks left temporary files: $(ls -A frames)"
note_frames
read -r array join < <(submit --array=1-6 --cpus-per-task=1)
wait_for "$array,$join" 120
all_completed "$array"
all_completed "$join"
stop_watching
resumed_to_the_reference 60
echo "slurm: cancelled with $kept of 60 frames made; submitted again, the set is the one run's"
