// One open clip over the MXF library: validated once, then located and read
// with the module's own file reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/iostreams/stream.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/mutex.hpp>
#include <smdk/fam_source.h>
#include <smdk/reader.h>

#include "F65EssenceLocator.h"

class F65AcquisitionMetadata;
class F65EssenceBuffer;
class F65FileReader;
class F65MXFGCEssenceHandler;
class F65MXFIndexHandler;
class F65MXFStructureHandler;
class F65SMDKMetadataHandler;

class SMDKParser {
public:
    using Stream = boost::iostreams::stream<xdcam::fam_source>;

    explicit SMDKParser(const char* path);
    ~SMDKParser();
    SMDKParser(const SMDKParser&) = delete;
    SMDKParser& operator=(const SMDKParser&) = delete;

    // A parser in memory from HostSuites::Allocate, held with the destroy-and-free deleter.
    static boost::shared_ptr<SMDKParser> Create(const char* path);

    bool Open();
    bool ReadHeaderMetadata();
    bool ReadIndexTables();
    bool ReadPartitions();
    bool ReadFirstEditUnitMetadata();
    // Edit rate and, with sound, audio rate and five-frame sample count all non-zero.
    bool HasUsableRates() const;
    bool MeasureAudioCadence(uint32_t clipId, const char* path);
    void CloseStream();

    // 0 none, 1 F65, 2 F55, 3 F5, 4 FS700.
    uint32_t GetCameraModel() const;
    bool Is2048x1080() const;
    int64_t GetDuration() const;
    char* GetPath() const { return path_; }
    F65EssenceLocator* GetEssenceLocator() { return &locator_; }
    const F65EssenceLocator* GetEssenceLocator() const { return &locator_; }
    bool CopyAcquisitionMetadata(F65AcquisitionMetadata*& out) const;
    bool GetElementOffset(uint64_t frame, int32_t element, uint64_t& offset) const;
    bool GetElementSize(uint64_t frame, int32_t element, uint32_t& size) const;
    std::string GetStartTimecodeText() const;

    // Audio, from the first sound descriptor's rate and the measured cadence.
    uint32_t GetSamplesPer5() const;
    int64_t GetAudioSampleCount() const;
    // False when the clip's sample count, or its bytes over all channels, would not fit
    // 63 bits (a header duration can be anything up to 2^63 - 1).
    bool AudioExtentFits() const;
    void SampleToFrame(uint64_t sample, uint64_t& frame, uint64_t& offsetInFrame) const;
    uint32_t GetSamplesPerFrame(uint64_t frame) const { return samplesPerFrame_[frame % 5]; }
    uint32_t GetSoundElementCount() const;

    const std::shared_ptr<F65SMDKMetadataHandler>& GetMetadataHandler() const { return metadataHandler_; }
    const std::shared_ptr<F65MXFGCEssenceHandler>& GetEssenceHandler() const { return essenceHandler_; }
    const std::shared_ptr<F65MXFIndexHandler>& GetIndexHandler() const { return indexHandler_; }
    const std::shared_ptr<F65MXFStructureHandler>& GetStructureHandler() const { return structureHandler_; }

private:
    template <class Step>
    bool RunReaderStep(Step step);

    boost::mutex mutex_;
    F65EssenceLocator locator_;
    uint32_t samplesPerFrame_[5] = {0, 0, 0, 0, 0};
    std::shared_ptr<F65SMDKMetadataHandler> metadataHandler_;
    std::shared_ptr<F65MXFGCEssenceHandler> essenceHandler_;
    std::shared_ptr<F65MXFIndexHandler> indexHandler_;
    std::shared_ptr<F65MXFStructureHandler> structureHandler_;
    char* path_ = nullptr;
    std::shared_ptr<Stream> stream_;
    std::shared_ptr<smdk::SMDKRandomReader> reader_;
};

// The validation sequence run once when a clip is first opened.
bool OpenClipReader(SMDKParser& parser, const char* path, uint32_t clipId);

// Element reads: the caller passes its own file reader and buffer.
bool ReadFramePictureElement(uint64_t frame, F65EssenceBuffer& buffer, uint32_t clipId, F65FileReader* reader);
bool ReadFrameSoundElements(const uint64_t& frame, F65EssenceBuffer& buffer, uint32_t clipId,
                            F65FileReader* reader);
// The same reads on a parser at hand.
bool ReadPictureElementOf(const SMDKParser& parser, uint64_t frame, F65EssenceBuffer& buffer,
                          F65FileReader& reader);
bool ReadSoundElementsOf(const SMDKParser& parser, uint64_t frame, F65EssenceBuffer& buffer,
                         F65FileReader& reader);
