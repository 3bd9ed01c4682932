// The header row of an input file, from its column table.
#include "columns.h"

#include <cstdio>

namespace tarnwick {

size_t FormatHeaderLine(const Column* columns, int count, char* out, size_t capacity) {
    size_t used = 0;
    for (int k = 0; k < count; ++k) {
        int written =
            std::snprintf(out + used, capacity - used, "%s\"%.*s\"", k == 0 ? "" : ",",
                          static_cast<int>(columns[k].name.size()), columns[k].name.data());
        if (written < 0 || used + static_cast<size_t>(written) + 2 > capacity) {
            break;
        }
        used += static_cast<size_t>(written);
    }
    out[used++] = '\n';
    out[used] = '\0';
    return used;
}

}  // namespace tarnwick
