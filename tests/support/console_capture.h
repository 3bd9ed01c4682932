// Captures what the exporter's code prints, for unit tests that call it in
// the test process.
#ifndef TARNWICK_TEST_SUPPORT_CONSOLE_CAPTURE_H
#define TARNWICK_TEST_SUPPORT_CONSOLE_CAPTURE_H

#include <string>

namespace tarnwick::test {

// Sends the exporter's console output to a temporary file while alive.
class ConsoleCapture {
   public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything printed since the last call.
    std::string Take();

   private:
    int fd_;  // the temporary file's descriptor
};

}  // namespace tarnwick::test

#endif
