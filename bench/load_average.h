// load_average.h - the one-minute load average, printed with every
// benchmark figure (0 where /proc/loadavg cannot be read).
#pragma once

#include <cstdio>

inline double LoadAverage() {
    double load = 0;
    if (FILE* f = fopen("/proc/loadavg", "r")) {
        if (fscanf(f, "%lf", &load) != 1) load = 0;
        fclose(f);
    }
    return load;
}
