// The console pointed at a scratch descriptor and read back from it.
#include "console_capture.h"

#include "console.h"
#include "test_platform.h"

namespace tarnwick::test {

ConsoleCapture::ConsoleCapture() : fd_(OpenScratchDescriptor()) {
    SetConsoleDescriptor(ConsoleFileOf(fd_));
}

ConsoleCapture::~ConsoleCapture() {
    SetConsoleDescriptor(ConsoleFileOf(StandardOutputDescriptor()));
    CloseDescriptor(fd_);
}

std::string ConsoleCapture::Take() {
    FlushConsole();
    return FromConsoleForm(TakeDescriptorContents(fd_));
}

}  // namespace tarnwick::test
