/*
 * Opens a clip through the MXF library, lets the library fill a set of handlers, and then answers
 * questions and reads elements from what they hold. OpenClipReader drives the one-time sequence of
 * opening, parsing and checking, and closes the library's stream at its end. After that, picture
 * and sound reads take offsets and sizes from the locator and fetch the bytes with the caller's
 * F65FileReader. The mutex guards the library reader while it is replaced or runs a step. Standard
 * exceptions from the library are turned into false or empty results.
 */
#include "SMDKParser.h"

#include <exception>

#include "F65AcquisitionMetadata.h"
#include "F65EssenceBuffer.h"
#include "F65FileReader.h"
#include "F65MXFGCEssenceHandler.h"
#include "F65MXFIndexHandler.h"
#include "F65MXFStructureHandler.h"
#include "F65SMDKMetadataHandler.h"
#include "ReaderMemory.h"
#include "ReaderUtil.h"
#include "SMDKParserRegistry.h"

namespace {

// Puts both the object and the shared pointer's control block in host memory. Returns null when
// the object's allocation fails; when the control block's fails, the shared pointer constructor
// runs the deleter on the object and throws.
template <class T>
std::shared_ptr<T> MakeHosted() {
    T* object = HostNew<T>();
    if (object == nullptr) return nullptr;
    return std::shared_ptr<T>(object, HostDeleter(), HostAllocator<T>());
}

}  // namespace

// Does not report failure itself: it stops at the first piece that cannot be made and leaves the
// later members null, which Open tests. The locator is connected once all four handlers exist.
SMDKParser::SMDKParser(const char* path) {
    try {
        if (!CopyStringToHostMemory(path, path_)) return;
        metadataHandler_ = MakeHosted<F65SMDKMetadataHandler>();
        if (!metadataHandler_) return;
        essenceHandler_ = MakeHosted<F65MXFGCEssenceHandler>();
        if (!essenceHandler_) return;
        indexHandler_ = MakeHosted<F65MXFIndexHandler>();
        if (!indexHandler_) return;
        structureHandler_ = MakeHosted<F65MXFStructureHandler>();
        if (!structureHandler_) return;
        locator_.SetIndexHandler(indexHandler_);
        locator_.SetStructureHandler(structureHandler_);
    } catch (const std::exception&) {
        // Left incomplete: Open refuses it.
    }
}

SMDKParser::~SMDKParser() {
    HostSuites::Free(path_);
    path_ = nullptr;
    // The reader goes before the handlers it calls back and the stream it reads.
    reader_.reset();
    metadataHandler_.reset();
    essenceHandler_.reset();
    stream_.reset();
    structureHandler_.reset();
    indexHandler_.reset();
    locator_.Clear();
}

// A non-null result does not mean the parser is complete, because the constructor swallows its
// failures; Open is the call that tells. Empty when the parser's memory or the control block
// cannot be allocated.
boost::shared_ptr<SMDKParser> SMDKParser::Create(const char* path) {
    SMDKParser* parser = nullptr;
    try {
        parser = HostNew<SMDKParser>(path);
        if (parser == nullptr) return {};
        return boost::shared_ptr<SMDKParser>(parser, HostDeleter(), HostAllocator<SMDKParser>());
    } catch (const std::exception&) {
        return {};  // the shared pointer has already destroyed the parser
    }
}

// Can be called again on the same parser: the old reader is dropped first, then the stream is
// replaced, then a new reader is built on it. The handlers are kept from one call to the next.
bool SMDKParser::Open() {
    if (path_ == nullptr || !metadataHandler_ || !essenceHandler_ || !indexHandler_ || !structureHandler_)
        return false;
    bool locked = false;
    try {
        {
            // A reader from an earlier Open refers to the stream about to be replaced.
            boost::mutex::scoped_lock lock(mutex_);
            reader_.reset();
        }
        xdcam::fam_source source(std::string(path_), 32, 178);
        Stream* stream = HostNew<Stream>(source, 0x100000);
        if (stream == nullptr) return false;
        stream_ = std::shared_ptr<Stream>(stream, HostDeleter(), HostAllocator<Stream>());
        // A stream that could not open its source ends here, before a reader is built on it.
        if (!stream_->good()) return false;
        mutex_.lock();
        // Tells the catch block whether the mutex is held; an exception from building the stream
        // arrives there with it unlocked.
        locked = true;
        reader_ = smdk::createSMDKRandomReader(*stream_, smdk::SMDKValidationStrict);
        if (!reader_) {
            mutex_.unlock();
            return false;
        }
        // Registered before the first read step, since the steps deliver what they parse through
        // these handlers.
        reader_->RegisterMetadataHandler(metadataHandler_);
        reader_->RegisterEssenceHandler(essenceHandler_);
        reader_->RegisterStructureHandler(structureHandler_);
        reader_->RegisterIndexHandler(indexHandler_);
        mutex_.unlock();
        return true;
    } catch (const std::exception&) {
        if (locked) mutex_.unlock();
        return false;
    }
}

// Runs one library call with the mutex held and turns a standard exception into false. The scoped
// lock releases the mutex on each way out, so a step must not call back into Open or another step,
// which would lock it again.
template <class Step>
bool SMDKParser::RunReaderStep(Step step) {
    if (!reader_) return false;
    boost::mutex::scoped_lock lock(mutex_);
    try {
        step(*reader_);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SMDKParser::ReadHeaderMetadata() {
    return RunReaderStep([](smdk::SMDKRandomReader& r) { r.ReadHeaderMetadata(0); });
}

bool SMDKParser::ReadIndexTables() {
    return RunReaderStep([](smdk::SMDKRandomReader& r) { r.ReadIndexTables(0, 1); });
}

bool SMDKParser::ReadPartitions() {
    return RunReaderStep([](smdk::SMDKRandomReader& r) { r.ReadPartitions(); });
}

bool SMDKParser::ReadFirstEditUnitMetadata() {
    if (!essenceHandler_) return false;
    // The essence handler accepts elements just for this read of edit unit 0. RunReaderStep
    // catches the library's standard exceptions, so the switch goes back to 0 after a failed read
    // as well.
    essenceHandler_->SetAcceptElements(1);
    const bool ok = RunReaderStep([](smdk::SMDKRandomReader& r) { r.ReadEditUnit(0, 0); });
    essenceHandler_->SetAcceptElements(0);
    return ok;
}

// Closes the stream but keeps the stream, reader and handler objects, so the getters go on
// working. A failing close is ignored.
void SMDKParser::CloseStream() {
    try {
        if (stream_ && stream_->is_open()) stream_->close();
    } catch (const std::exception&) {
    }
}

// The F65 flag is tested first and wins over the F55 flag; the essence handler's sets matter just
// under the F55 flag, where set 1 goes before set 3. Whether the result is 0 does not depend on
// those sets, so OpenClipReader can test for 0 before it reads the first edit unit.
uint32_t SMDKParser::GetCameraModel() const {
    if (!metadataHandler_ || !essenceHandler_) return 0;
    if (metadataHandler_->GetRawCodingF65()) return 1;
    if (!metadataHandler_->GetRawCodingF55()) return 0;
    if (essenceHandler_->HasUdamSet1()) return 3;
    if (essenceHandler_->HasUdamSet3()) return 4;
    return 2;
}

bool SMDKParser::Is2048x1080() const {
    return metadataHandler_ && metadataHandler_->GetDisplayWidth() == 2048 &&
           metadataHandler_->GetDisplayHeight() == 1080;
}

int64_t SMDKParser::GetDuration() const { return metadataHandler_ ? metadataHandler_->GetDuration() : 0; }

// On success the caller owns the copy and must release it with HostDelete. On failure out is left
// as it was.
bool SMDKParser::CopyAcquisitionMetadata(F65AcquisitionMetadata*& out) const {
    if (!essenceHandler_) return false;
    try {
        F65AcquisitionMetadata* copy = HostNew<F65AcquisitionMetadata>(essenceHandler_->GetMetadata());
        if (copy == nullptr) return false;
        out = copy;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool SMDKParser::GetElementOffset(uint64_t frame, int32_t element, uint64_t& offset) const {
    return locator_.GetElementOffset(frame, element, offset);
}

bool SMDKParser::GetElementSize(uint64_t frame, int32_t element, uint32_t& size) const {
    return locator_.GetElementSize(frame, element, size);
}

std::string SMDKParser::GetStartTimecodeText() const {
    if (!metadataHandler_) return {};
    try {
        return FormatStartTimecode(metadataHandler_->GetEditRate(), metadataHandler_->GetDropFrame(),
                                   metadataHandler_->GetStartTimecode());
    } catch (const std::exception&) {
        return {};
    }
}

uint32_t SMDKParser::GetSoundElementCount() const {
    return metadataHandler_ ? metadataHandler_->GetSoundDescriptorCount() : 0;
}

// The order matters: the camera model needs the header metadata, and the extent check needs the
// measured cadence. The first failure stops the sequence without undoing earlier steps, so a
// parser that got false here may still hold an open stream.
bool OpenClipReader(SMDKParser& parser, const char* path, uint32_t clipId) {
    if (!parser.Open()) return false;
    if (!parser.ReadHeaderMetadata()) return false;
    if (parser.GetCameraModel() == 0) return false;
    if (!parser.ReadIndexTables()) return false;
    if (!parser.ReadPartitions()) return false;
    if (!parser.ReadFirstEditUnitMetadata()) return false;
    // A zero rate term would divide by zero in every later time and sample computation.
    if (!parser.HasUsableRates()) return false;
    // A negative duration would count frames and samples backwards.
    if (parser.GetDuration() < 0) return false;
    if (!parser.MeasureAudioCadence(clipId, path)) return false;
    // A huge duration would overflow every later sample count and byte position.
    if (!parser.AudioExtentFits()) return false;
    parser.CloseStream();
    return true;
}

bool ReadPictureElementOf(const SMDKParser& parser, uint64_t frame, F65EssenceBuffer& buffer,
                          F65FileReader& reader) {
    uint32_t size = 0;
    uint64_t offset = 0;
    // Element 1 of a frame is the picture; sound elements start at 2.
    if (!parser.GetElementSize(frame, 1, size) || !parser.GetElementOffset(frame, 1, offset)) return false;
    return reader.Read(buffer, offset, size);
}

// Reads a frame's sound elements with one call, from the start of element 2 to the end of the
// last, including whatever lies between them. With 4 sound elements the last is element 5; if
// element 2 starts at 10000 and element 5 at 34000 with 8000 bytes, the span is 32000.
bool ReadSoundElementsOf(const SMDKParser& parser, uint64_t frame, F65EssenceBuffer& buffer,
                         F65FileReader& reader) {
    const uint32_t n = parser.GetSoundElementCount();
    // The upper limit keeps n + 1 within int32_t.
    if (n == 0 || n > INT32_MAX - 1) return false;
    const int32_t lastElement = static_cast<int32_t>(n + 1);
    uint64_t first = 0, last = 0;
    uint32_t lastSize = 0;
    if (!parser.GetElementOffset(frame, 2, first) || !parser.GetElementOffset(frame, lastElement, last) ||
        !parser.GetElementSize(frame, lastElement, lastSize))
        return false;
    // The subtraction is unsigned, so a last element placed before the first must be refused
    // before the span is formed.
    if (last < first || last - first > 0xFFFFFFFFu) return false;
    // The whole span must fit the reader's 32-bit count, not wrap around.
    const uint64_t span = (last - first) + lastSize;
    if (span > 0xFFFFFFFFu) return false;
    return reader.Read(buffer, first, static_cast<uint32_t>(span));
}

bool ReadFramePictureElement(uint64_t frame, F65EssenceBuffer& buffer, uint32_t clipId, F65FileReader* reader) {
    // A copy taken under the registry's lock: a concurrent release cannot pull it away.
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(clipId);
    if (!parser || reader == nullptr) return false;
    return ReadPictureElementOf(*parser, frame, buffer, *reader);
}

bool ReadFrameSoundElements(const uint64_t& frame, F65EssenceBuffer& buffer, uint32_t clipId,
                            F65FileReader* reader) {
    const boost::shared_ptr<SMDKParser> parser = SMDKParserRegistry::GetParser(clipId);
    // The parser is empty both for an unregistered clip and for an entry whose slot has not been
    // filled yet.
    if (!parser || reader == nullptr) return false;
    return ReadSoundElementsOf(*parser, frame, buffer, *reader);
}
