// The ids of the threads a capture has already taken, so that a thread reached twice (through
// two containers) is described once. Open addressing in one block of 8 bytes a slot, at most
// half full: about 16 bytes a thread at worst, where a node-based set takes some 40.
#pragma once

#include <jni.h>

#include <cstddef>

namespace corvane::capture {

class IdSet {
public:
    IdSet() = default;
    ~IdSet();
    IdSet(const IdSet&) = delete;
    IdSet& operator=(const IdSet&) = delete;

    // Makes room for uMore more ids without growing on the way; false where there is no memory.
    bool Reserve(std::size_t uMore);
    // Adds jlId; false where it was there already or there is no memory (Failed() tells).
    bool Insert(jlong jlId);
    bool Contains(jlong jlId) const;
    bool Failed() const { return m_bFailed; }

private:
    bool Grow(std::size_t uSlots);
    bool Place(jlong jlId);

    // Slot value 0 is empty; id 0 (no Java thread has it) is kept apart.
    jlong* m_pSlots = nullptr;
    std::size_t m_uSlots = 0;  // a power of two, or 0
    std::size_t m_uCount = 0;
    bool m_bZero = false;
    bool m_bFailed = false;
};

}  // namespace corvane::capture
