// The console pointed at a scratch descriptor and read back from it.
#include "console_capture.h"

#include "console.h"
#include "platform.h"

namespace tarnwick::test {

ConsoleCapture::ConsoleCapture() : fd_(OpenScratchDescriptor()) {
    SetConsoleDescriptor(fd_);
}

ConsoleCapture::~ConsoleCapture() {
    SetConsoleDescriptor(StandardOutputDescriptor());
    CloseDescriptor(fd_);
}

std::string ConsoleCapture::Take() {
    FlushConsole();
    return TakeDescriptorContents(fd_);
}

}  // namespace tarnwick::test
