#include "capture/virtual/IdSet.h"

#include <cstdint>
#include <cstdlib>

namespace corvane::capture {

namespace {

std::size_t SlotOf(jlong jlId, std::size_t uMask) {
    // Thread ids are handed out in sequence: a multiplicative hash spreads them over the slots.
    const std::uint64_t ulMixed = static_cast<std::uint64_t>(jlId) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(ulMixed >> 32) & uMask;
}

}  // namespace

IdSet::~IdSet() { std::free(m_pSlots); }

bool IdSet::Reserve(std::size_t uMore) {
    const std::size_t uWanted = m_uCount + uMore;
    if (uWanted < m_uCount || uWanted > (static_cast<std::size_t>(-1) / sizeof(jlong)) / 4) {
        m_bFailed = true;
        return false;
    }
    std::size_t uSlots = m_uSlots == 0 ? 64 : m_uSlots;
    while (uSlots < 2 * uWanted) uSlots *= 2;
    return uSlots == m_uSlots || Grow(uSlots);
}

bool IdSet::Insert(jlong jlId) {
    if (jlId == 0) {
        const bool bNew = !m_bZero;
        m_bZero = true;
        return bNew;
    }
    if (2 * (m_uCount + 1) > m_uSlots && !Reserve(1)) return false;
    return Place(jlId);
}

bool IdSet::Contains(jlong jlId) const {
    if (jlId == 0) return m_bZero;
    if (m_uSlots == 0) return false;
    const std::size_t uMask = m_uSlots - 1;
    for (std::size_t i = SlotOf(jlId, uMask);; i = (i + 1) & uMask) {
        if (m_pSlots[i] == jlId) return true;
        if (m_pSlots[i] == 0) return false;
    }
}

bool IdSet::Grow(std::size_t uSlots) {
    auto* pSlots = static_cast<jlong*>(std::calloc(uSlots, sizeof(jlong)));
    if (pSlots == nullptr) {
        m_bFailed = true;
        return false;
    }
    jlong* pOld = m_pSlots;
    const std::size_t uOld = m_uSlots;
    m_pSlots = pSlots;
    m_uSlots = uSlots;
    m_uCount = 0;
    for (std::size_t i = 0; i < uOld; ++i) {
        if (pOld[i] != 0) Place(pOld[i]);
    }
    std::free(pOld);
    return true;
}

bool IdSet::Place(jlong jlId) {
    const std::size_t uMask = m_uSlots - 1;
    for (std::size_t i = SlotOf(jlId, uMask);; i = (i + 1) & uMask) {
        if (m_pSlots[i] == jlId) return false;
        if (m_pSlots[i] == 0) {
            m_pSlots[i] = jlId;
            ++m_uCount;
            return true;
        }
    }
}

}  // namespace corvane::capture
