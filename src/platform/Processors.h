#pragma once

// The processors this process may run on (its CPU affinity, so that a run
// pinned to one core with taskset, or a container's cpuset, counts what it
// has, not what the machine has); at least 1.
unsigned UsableProcessors();
