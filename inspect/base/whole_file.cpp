// The whole-file reader (whole_file.h).  The buffer is sized from the
// file's size when the file tells it, with a byte to spare so that its end
// is seen without growing; a file that grows while it is read, or that
// tells no size, grows the buffer by doubling, never past the limit.
#include "base/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform.h"

namespace tarnwick::inspect {

namespace {

constexpr size_t kFirstRead = size_t{64} << 10;

WholeFileStatus Fail(NativeFile file, size_t* used, WholeFileStatus status, int error) {
    CloseFile(file);
    *used = 0;
    errno = error;
    return status;
}

char* StringRoom(void* context, size_t size) {
    auto* bytes = static_cast<std::string*>(context);
    if (bytes->size() < size) {
        bytes->resize(size);
    }
    return bytes->data();
}

}  // namespace

WholeFileStatus ReadWholeFileInto(const char* path, size_t limit, const WholeFileBuffer& buffer,
                                  size_t* used) {
    *used = 0;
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
            return Fail(file, used, WholeFileStatus::kTooLarge, EFBIG);
        }
        told = static_cast<size_t>(size);
    }
    size_t room = std::min(told > 0 ? told + 1 : kFirstRead, most);
    char* data = buffer.room(buffer.context, room);
    size_t read = 0;
    for (;;) {
        if (data == nullptr) {
            return Fail(file, used, WholeFileStatus::kNoMemory, ENOMEM);
        }
        if (read == room) {
            if (read == most) {
                return Fail(file, used, WholeFileStatus::kTooLarge, EFBIG);
            }
            room = read > most / 2 ? most : std::min(std::max(2 * read, kFirstRead), most);
            data = buffer.room(buffer.context, room);
            continue;
        }
        ptrdiff_t n = ReadSome(file, data + read, room - read);
        if (n < 0) {
            return Fail(file, used, WholeFileStatus::kNotRead, errno);
        }
        if (n == 0) {
            break;
        }
        read += static_cast<size_t>(n);
    }
    CloseFile(file);
    *used = read;
    return WholeFileStatus::kRead;
}

WholeFileStatus ReadWholeFile(const char* path, size_t limit, std::string* bytes) {
    bytes->clear();
    size_t used = 0;
    WholeFileStatus status = ReadWholeFileInto(path, limit, {StringRoom, bytes}, &used);
    int error = errno;
    bytes->resize(used);
    errno = error;
    return status;
}

}  // namespace tarnwick::inspect
