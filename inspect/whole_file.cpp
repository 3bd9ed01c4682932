// The whole-file reader (whole_file.h).  The buffer is sized from the
// file's size when the file tells it, with a byte to spare so that its end
// is seen without growing; a file that grows while it is read, or that
// tells no size, grows the buffer by doubling, never past the limit.
#include "whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform.h"

namespace tarnwick::inspect {

namespace {

constexpr size_t kFirstRead = size_t{64} << 10;

WholeFileStatus Fail(NativeFile file, std::string* bytes, WholeFileStatus status, int error) {
    CloseFile(file);
    bytes->clear();
    errno = error;
    return status;
}

}  // namespace

WholeFileStatus ReadWholeFile(const char* path, size_t limit, std::string* bytes) {
    bytes->clear();
    NativeFile file = OpenRegularFile(path);
    if (file == kNoFile) {
        return WholeFileStatus::kNotOpened;
    }
    // One more than the limit is read, to tell a file of exactly the limit
    // from a larger one.
    const size_t most = std::min(limit, SIZE_MAX - 1) + 1;
    FileKind kind = FileKind::kOther;
    int64_t size = 0;
    size_t told = 0;
    if (DescribeOpenFile(file, &kind, &size) && kind == FileKind::kRegular && size > 0) {
        if (static_cast<uint64_t>(size) >= most) {
            return Fail(file, bytes, WholeFileStatus::kTooLarge, EFBIG);
        }
        told = static_cast<size_t>(size);
    }
    bytes->resize(std::min(told > 0 ? told + 1 : kFirstRead, most));
    size_t used = 0;
    for (;;) {
        if (used == bytes->size()) {
            if (used == most) {
                return Fail(file, bytes, WholeFileStatus::kTooLarge, EFBIG);
            }
            bytes->resize(used > most / 2 ? most : std::min(std::max(2 * used, kFirstRead), most));
        }
        ptrdiff_t n = ReadSome(file, bytes->data() + used, bytes->size() - used);
        if (n < 0) {
            return Fail(file, bytes, WholeFileStatus::kNotRead, errno);
        }
        if (n == 0) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    CloseFile(file);
    bytes->resize(used);
    return WholeFileStatus::kRead;
}

}  // namespace tarnwick::inspect
