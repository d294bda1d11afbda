/*
 * Finds out what a module wrote into a buffer by keeping two copies: the live bytes it sees and a
 * baseline of what the host put there. Host writes go to both, so any difference is the module's
 * doing, and Restore undoes it. Diff sorts the differences by the record's field list, and
 * OutBuffer looks just at the guard bytes after its end. A write that stores the value already
 * present leaves no difference and goes unnoticed.
 */
#include "hostsim/Record.h"

#include <algorithm>
#include <cstring>

namespace hostsim {

namespace {

// Both ends are inclusive: {4, 4} prints "4" and {4, 7} prints "4..7".
std::string RangeText(const ByteRange& r) {
    return r.first == r.last ? std::to_string(r.first)
                             : std::to_string(r.first) + ".." + std::to_string(r.last);
}

}  // namespace

bool RecordDiff::Changed(std::string_view field) const {
    return std::find(changedOut.begin(), changedOut.end(), field) != changedOut.end() ||
           std::find(changedIn.begin(), changedIn.end(), field) != changedIn.end();
}

// Joins up to two findings, such as "X wrote bytes 4..7, 12 outside its fields; X overwrote its in
// field a". Changed out fields are expected and not mentioned, so an empty text means nothing was
// wrong.
std::string RecordDiff::Describe() const {
    std::string text;
    if (!outside.empty()) {
        text = label + " wrote byte" + (outside.size() == 1 && outside[0].first == outside[0].last ? " " : "s ");
        for (size_t i = 0; i < outside.size(); ++i) {
            if (i) text += ", ";
            text += RangeText(outside[i]);
        }
        text += " outside its fields";
    }
    if (!changedIn.empty()) {
        if (!text.empty()) text += "; ";
        text += label + " overwrote its in field";
        text += changedIn.size() == 1 ? " " : "s ";
        for (size_t i = 0; i < changedIn.size(); ++i) {
            if (i) text += ", ";
            text += changedIn[i];
        }
    }
    return text;
}

PoisonBuffer::PoisonBuffer(size_t size, uint32_t guard)
    : mSize(size), mBytes(size + guard, kPoison), mBaseline(size + guard, kPoison) {}

void PoisonBuffer::HostWrite(uint32_t offset, const void* src, size_t n) {
    // An empty write may come with a null src, which memcpy must not be given.
    if (n == 0) return;
    std::memcpy(mBytes.data() + offset, src, n);
    // Without the second copy the host's own value would show up as a change by the module. The
    // caller keeps offset + n within the buffer, as nothing checks it here.
    std::memcpy(mBaseline.data() + offset, src, n);
}

std::vector<ByteRange> PoisonBuffer::ChangedRanges() const {
    std::vector<ByteRange> ranges;
    for (uint32_t i = 0; i < mBytes.size(); ++i) {
        if (mBytes[i] == mBaseline[i]) continue;
        // Extends the last range when this byte follows it directly: changes at 3, 4, 5 and 9 give
        // {3, 5} and {9, 9}. The guard bytes are included.
        if (!ranges.empty() && ranges.back().last + 1 == i)
            ranges.back().last = i;
        else
            ranges.push_back({i, i});
    }
    return ranges;
}

void PoisonBuffer::Restore() { mBytes = mBaseline; }

bool PoisonBuffer::GuardDamaged() const {
    return !std::equal(mBytes.begin() + mSize, mBytes.end(), mBaseline.begin() + mSize);
}

RecordBase::RecordBase(std::string label, std::span<const hostapi::FieldSpec> fields, uint32_t minSize)
    : PoisonBuffer(minSize), mLabel(std::move(label)), mFields(fields) {}

std::vector<uint8_t> RecordBase::GetBytes(uint32_t offset, uint32_t n) const {
    return std::vector<uint8_t>(data() + offset, data() + offset + n);
}

RecordDiff RecordBase::Diff() const {
    RecordDiff diff;
    diff.label = mLabel;
    // Which field owns each byte; -1 for none.
    std::vector<int> owner(mBytes.size(), -1);
    // Each field must lie within the buffer, since owner is indexed without a check. Guard bytes
    // and gaps between fields keep -1 and are reported as outside.
    for (size_t f = 0; f < mFields.size(); ++f)
        for (uint32_t b = 0; b < mFields[f].width; ++b) owner[mFields[f].offset + b] = int(f);

    std::vector<bool> fieldChanged(mFields.size(), false);
    for (uint32_t i = 0; i < mBytes.size(); ++i) {
        if (mBytes[i] == mBaseline[i]) continue;
        if (owner[i] < 0) {
            if (!diff.outside.empty() && diff.outside.back().last + 1 == i)
                diff.outside.back().last = i;
            else
                diff.outside.push_back({i, i});
        } else {
            fieldChanged[owner[i]] = true;
        }
    }
    for (size_t f = 0; f < mFields.size(); ++f) {
        if (!fieldChanged[f]) continue;
        // One changed byte marks the whole field. An in field is reported by name only, while an
        // out field also delivers its full current bytes, so changedOut[i] and outBytes[i] belong
        // together.
        if (mFields[f].dir == hostapi::Dir::in)
            diff.changedIn.push_back(mFields[f].name);
        else {
            diff.changedOut.push_back(mFields[f].name);
            diff.outBytes.push_back(GetBytes(mFields[f].offset, mFields[f].width));
        }
    }
    return diff;
}

std::string OutBuffer::OverrunReport() const {
    if (!GuardDamaged()) return {};
    uint32_t first = 0, last = 0;
    bool any = false;
    // Offsets count from the buffer's start, and the text spans first to last even with untouched
    // bytes between. With a size of 16 and changes at 16 and 20 it says "16..20 beyond its 16
    // bytes".
    for (uint32_t i = uint32_t(mSize); i < mBytes.size(); ++i) {
        if (mBytes[i] == mBaseline[i]) continue;
        if (!any) first = i;
        last = i;
        any = true;
    }
    return mLabel + (first == last ? " wrote byte " : " wrote bytes ") + RangeText({first, last}) + " beyond its " +
           std::to_string(mSize) + " bytes";
}

}  // namespace hostsim
