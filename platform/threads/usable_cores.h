#pragma once
// The cores this process may run on: its CPU affinity, narrowed by the CPU quota of its control
// group (cpu.max), so a container limited to two cores gets two workers, not one per core of
// the host.

// At least 1. VELORIN_WORKERS (a number from 1) overrides what the system says. Read each call.
int UsableCores();

// The quota part alone, for a cgroup's "cpu.max" text ("max 100000", "200000 100000"): the
// cores it allows, rounded up; 0 when it sets no limit or cannot be read.
int CoresOfCpuMax(const char* text);
