// Scratch folders and whole files for the tests.  Large inputs are written
// as a stream from a small buffer, so the test process stays small whatever
// it hands the exporter.
#ifndef TARNWICK_TEST_SUPPORT_FILES_H
#define TARNWICK_TEST_SUPPORT_FILES_H

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::test {

// A fresh folder under the system's temporary folder (TMPDIR on POSIX),
// removed with everything in it when the object goes, even after a test
// took write or search rights away from folders inside it.
class ScratchFolder {
   public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

   private:
    std::string path_;
};

// A scratch folder that is also the current folder while it lives, for
// tests of code that opens its files by bare name.
class ScratchDir : public ScratchFolder {
   public:
    ScratchDir();
    ~ScratchDir();

   private:
    std::string previous_;
};

// Writes the bytes as the whole file; false when that fails.
bool WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// True when something of that name exists, a dangling link included.
bool Exists(const std::string& path);
bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsSymlink(const std::string& path);
// The target of a symbolic link; empty when it is not one.
std::string ReadLink(const std::string& path);
// Every name in the folder, hidden ones included, sorted.
std::vector<std::string> ListFolder(const std::string& dir);
// Copies every file of a folder (not its folders), hidden ones included,
// into another.
void CopyFiles(const std::string& from, const std::string& to);
// Removes everything in the folder, keeping the folder.
void EmptyFolder(const std::string& dir);
std::vector<std::string> Sorted(std::vector<std::string> names);

// Writes a file of `size` bytes made of `pattern` repeated (cut at the end),
// then `tail`, through a small buffer.
bool WriteRepeated(const std::string& path, std::string_view pattern, uint64_t size,
                   std::string_view tail = {});

// Writes a file line by line: line(i) for i in [0, count).
template <typename Line>
bool WriteLines(const std::string& path, uint64_t count, Line line) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string buffer;
    for (uint64_t i = 0; i < count && out; ++i) {
        buffer += line(i);
        if (buffer.size() >= (1 << 16)) {
            out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            buffer.clear();
        }
    }
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.close();
    return !out.fail();
}

}  // namespace tarnwick::test

#endif
