// Waiting until nobody writes to the capture file any longer.
//
// A thread of the application may have started a write to descriptor 1 just before the
// capture pointed it back at the console; that write can land in the capture file after
// the capture closed its own descriptor. Reading the file before such a writer is done
// would lose the line with the deleted file.
#pragma once

namespace corvane::capture {

// Used under the capture lock only.
class WriterWait {
public:
    // Arms the wait on the file that iFd has open (a reading descriptor of the capture file).
    // Call before closing the capture's own writing descriptor.
    explicit WriterWait(int iFd);
    ~WriterWait();
    WriterWait(const WriterWait&) = delete;
    WriterWait& operator=(const WriterWait&) = delete;

    // Returns once the last writing descriptor of the file has been closed, or after
    // iTimeoutMs, whichever comes first.
    void Wait(int iTimeoutMs);

private:
    int m_iFd;
    int m_iWatch;
};

}  // namespace corvane::capture
