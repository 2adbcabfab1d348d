/*
 * Creates, fills, empties and copies one curve record; only points below `eintraege` are ever
 * written or copied.
 */
#include "core/CurveRecord.h"

#include <algorithm>

namespace z5::core {

// make_unique_for_overwrite leaves the float arrays uninitialised; `clear` then sets the count,
// text, channels and unit, so the record is valid before it is returned.
std::unique_ptr<TDatentyp> TDatentyp::allocate(std::uint8_t unitIndex) {
    auto record = std::make_unique_for_overwrite<TDatentyp>();
    record->clear(unitIndex);
    return record;
}

bool TDatentyp::append(float x, float y) {
    // At exactly kMaxCurvePoints points the curve is full.
    if (eintraege >= kMaxCurvePoints) {
        return false;
    }
    xx[eintraege] = x;
    yy[eintraege] = y;
    ++eintraege;
    return true;
}

void TDatentyp::setCount(std::uint64_t count) {
    // The points themselves are not written here. A count of 300000, for example, becomes 262144.
    eintraege = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMaxCurvePoints));
}

void TDatentyp::clear(std::uint8_t unitIndex) {
    sttag.clear();
    bSprungKanal = 0;
    bEtcKanal = 0;
    eintraege = 0;
    bEinheitIndex = unitIndex;
}

void TDatentyp::copyFrom(const TDatentyp& source) {
    // Returning early means a record is never copied onto itself.
    if (&source == this) {
        return;
    }
    // Clamping keeps copy_n inside the arrays even if the source count were above capacity.
    const std::uint32_t count = std::min(source.eintraege, kMaxCurvePoints);
    std::copy_n(source.xx.begin(), count, xx.begin());
    std::copy_n(source.yy.begin(), count, yy.begin());
    eintraege = count;
    bEinheitIndex = source.bEinheitIndex;
    sttag = source.sttag;
    bSprungKanal = source.bSprungKanal;
    bEtcKanal = source.bEtcKanal;
}

} // namespace z5::core
