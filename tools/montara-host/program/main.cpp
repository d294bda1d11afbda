// montara-host: runs the importer module on one clip the way the host editor does.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Output.h"
#include "hostsim/Host.h"
#include "zelcore/HostError.h"
#include "zelcore/utility.h"
#if MONTARA_WITH_ZELUI
#include "zelui/host.h"
#endif

namespace fs = std::filesystem;
using namespace hostapi;
using hostsim::Host;
using hostsim::OpenFile;
using hostsim::Record;
using hostsim::RecordBase;
namespace layout = hostsim::layout;

namespace {

constexpr const char* kHelp = R"(usage: montara-host [global options] COMMAND CLIP [options]

Loads the importer module, runs imInit, opens the clip, runs the command, closes every
record, runs imShutdown, unloads the module and reports leaks.

Global options:
  --module PATH           the module (default: Brindle.so beside the program, then ../lib/Brindle.so)
  --host-version M.m      host version (default 9.0)
  --ticks N               ticks per second of the time suite (default 254016000000)
  --interface-version N   interface version in the standard parameters (default 6)
  --config-home DIR       sets XDG_CONFIG_HOME before imInit
  --trace                 prints every call with its result and the fields it wrote
  --strict                leaks are an error (exit status 4)
  --help                  this text

Commands:
  info CLIP [--json]
      file type, module resources, every stream, timecode and rate, the five frame sizes
  analysis CLIP [--buffer BYTES]
      the analysis text (4096-byte buffer by default)
  frames CLIP --from N --count K --format bgrx|BGrx [--colour-space 0|1|2]
         [--size full|half|quarter|eighth|sixteenth|WxH] [--async] --out DIR
      writes DIR/frame-NNNNNN.png, through imGetSourceVideo or the asynchronous selectors
  audio CLIP --out FILE.wav [--from S] [--count N]
      every audio stream as one float WAV, channels interleaved
  play CLIP [--format F] [--size S] [--window W] [--poison]
      every frame through the asynchronous path, W (8) in flight, as an editor plays it:
      frames per second, the first frame's latency, and the processor time of the module
      apart from the host's frame creation; --poison fills every new host frame with poison
      first, as the other commands do
  settings CLIP (--choose LABEL | --cancel | --dialog "SCRIPT")
      the source-settings dialog under a scripted response; old and new value, refresh

Exit status: 0 success; 1 usage; 2 a selector failed or a record check failed; 3 the
module raised a host error; 4 leaks under --strict.
)";

// Thrown for usage errors, refused calls and failed checks alike. Run catches those raised while a
// command works, so that Finish still closes the records; main catches the ones raised before a
// session exists. It does not derive from std::exception, so it needs its own catch clause in both
// places.
struct Failure {
    int exitCode;
    std::string message;
};

// Being noreturn, it lets functions such as ParseFormat and ParseUnsigned end in a call to it
// without a return value.
[[noreturn]] void Usage(const std::string& message) { throw Failure{1, message}; }

struct Global {
    std::string module;
    uint32_t major = 9, minor = 0;
    std::optional<int64_t> ticks;
    std::optional<int32_t> interfaceVersion;
    std::string configHome;
    bool trace = false;
    bool strict = false;
};

// Accepts plain decimal digits. The digit test comes first because std::stoull by itself would
// take leading spaces, a sign or trailing text: "-1" would wrap to a huge value and "12abc" would
// give 12. What stoull can still reject is a number beyond 64 bits, which becomes the out-of-range
// message.
uint64_t ParseUnsigned(const std::string& text, const char* what) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        Usage(std::string(what) + " needs a number, not '" + text + "'");
    try {
        return std::stoull(text);
    } catch (...) {
        Usage(std::string(what) + " is out of range: " + text);
    }
}

// Command options: --name value, or a flag.
class CommandOptions {
public:
    // A flag is stored with an empty value, so ask for it with Has, not Get. A valued option takes
    // the next argument whatever it looks like: "--out --async" stores "--async" as the folder and
    // sets no flag. When an option is repeated the last value stays. Anything in neither list, a
    // stray positional argument included, is a usage error.
    CommandOptions(const std::vector<std::string>& args, const std::vector<std::string>& valued,
                   const std::vector<std::string>& flags) {
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
                mValues[a] = "";
            } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
                if (i + 1 >= args.size()) Usage(a + " needs a value");
                mValues[a] = args[++i];
            } else {
                Usage("unknown option for this command: " + a);
            }
        }
    }
    bool Has(const std::string& name) const { return mValues.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const {
        auto it = mValues.find(name);
        return it == mValues.end() ? fallback : it->second;
    }
    // Tests for presence, not content: an option given with an empty string passes.
    std::string Required(const std::string& name) const {
        if (!Has(name)) Usage("this command needs " + name);
        return Get(name);
    }

private:
    std::map<std::string, std::string> mValues;
};

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

// Reads the four bytes from the low end or from the high end: 0x41424344 gives "ABCD" with
// lowFirst false and "DCBA" with it true. Pixel formats are printed low byte first, file types
// high byte first. Bytes outside printable ASCII show as '?', so the result has four characters
// whatever the value.
std::string FourCCText(uint32_t v, bool lowFirst) {
    std::string s(4, '?');
    for (int i = 0; i < 4; ++i) {
        char c = char(lowFirst ? (v >> (8 * i)) & 0xFF : (v >> (24 - 8 * i)) & 0xFF);
        s[i] = c >= 32 && c < 127 ? c : '?';
    }
    return s;
}

// The text ends at the first zero byte, or at the field's full width when the module left none, so
// a missing terminator cannot carry the read into the next field.
std::string FieldText(const RecordBase& r, uint32_t offset, uint32_t width) {
    std::vector<uint8_t> b = r.GetBytes(offset, width);
    auto nul = std::find(b.begin(), b.end(), 0);
    return std::string(b.begin(), nul);
}

// Used for the report of the settings command; a value outside 0 to 2 is printed as unknown and is
// not an error.
const char* ColourSpaceName(uint32_t v) {
    switch (v) {
        case 0: return "Rec 709";
        case 1: return "S-Log2";
        case 2: return "S-Log3";
        default: return "unknown";
    }
}

struct VideoInfo {
    uint32_t width = 0, height = 0;
    uint32_t aspectNum = 0, aspectDen = 0;
    uint32_t rateNum = 0, rateDen = 0;
    uint32_t duration = 0;  // in 1/rateNum seconds
    // One frame lasts rateDen units of 1/rateNum second. At 24000/1001 a duration of 240240 is 240
    // frames, or 10.01 seconds. A part of a frame at the end is dropped, and a zero rateDen gives
    // 0 frames instead of a division by zero.
    uint64_t frames() const { return rateDen ? duration / rateDen : 0; }
};

struct AudioInfo {
    uint32_t stream = 0;
    uint32_t channels = 0;
    float sampleRate = 0;
    uint32_t sampleType = 0;
    uint64_t samples = 0;
};

// One run: the module loaded and initialised, the clip's records, the checks after each call.
class Session {
public:
    // Keeps references to the host and the global options, so both must outlive the session; Run
    // declares them before it.
    Session(Host& host, const Global& g, std::string clip) : mHost(host), mGlobal(g), mClip(std::move(clip)) {}

    // mInitialised is set after the answer was accepted, so Finish sends imShutdown just when
    // imInit succeeded. The second parameter is the poison pointer: a module that follows it
    // faults at once instead of reading something plausible.
    void Start() {
        Record<layout::ImporterInfo> info;
        Require(imInit, Call(imInit, info, hostsim::kPoisonPointer, {&info}), {kInitOk});
        mInitialised = true;
    }

    // Every call of the program goes through here: host errors, host faults, record checks.
    int32_t Call(uint32_t selector, void* p1, void* p2, std::initializer_list<RecordBase*> records) {
        // The result goes back unjudged, because the accepted answers differ by selector; callers
        // pass it to Require. The records list names what to compare after the call, so a record
        // handed to the module but left out of the list goes unchecked.
        const int32_t r = mHost.Call(selector, p1, p2);
        AfterCall(SelectorName(selector), records);
        return r;
    }

    int32_t CallAsync(const char* what, uint32_t selector, void* record, AsyncImportEntryFn entry,
                      std::initializer_list<RecordBase*> records) {
        const int32_t r = mHost.CallAsync(selector, record, entry);
        AfterCall(what, records);
        return r;
    }

    // Also called after the host's own Open, GetInfo, Quiet and Close, which do not pass through
    // Call. A raised host error comes first, since it explains the failure better than its effects
    // on the records. The writes are traced before the check can throw, so the trace shows what a
    // rejected call wrote. Accept then makes the current bytes the new baseline; without it, a
    // record used again would report the earlier call's writes as new ones.
    void AfterCall(const std::string& what, std::initializer_list<RecordBase*> records) {
        if (auto e = mHost.TakeHostError())
            throw Failure{3, "the module raised a host error in " + what + ": " + e->what()};
        for (RecordBase* r : records) {
            hostsim::RecordDiff d = r->Diff();
            TraceWrites(d);
            if (!d.Clean()) throw Failure{2, "record check failed: " + d.Describe()};
            r->Accept();
        }
        CheckFaults(what);
    }

    void TraceWrites(const hostsim::RecordDiff& d) const {
        if (!mGlobal.trace) return;
        // changedOut and outBytes run in parallel: entry i of one names the field, entry i of the
        // other holds its bytes.
        for (size_t i = 0; i < d.changedOut.size(); ++i)
            std::fprintf(stderr, "trace:   %s wrote %s = %s\n", d.label.c_str(), d.changedOut[i].c_str(),
                         Hex(d.outBytes[i]).c_str());
    }

    // The host's fault list grows over the whole run, and mFaultsSeen counts the entries already
    // reported. With 2 seen and 3 in the list, the message holds entry 2 alone. The count moves
    // forward before the throw, so the checks made later in Finish do not report the same fault
    // again.
    void CheckFaults(const std::string& what) {
        const std::vector<std::string> faults = mHost.GetCounters().faults;
        if (faults.size() > mFaultsSeen) {
            std::string text = "the host noticed a fault during " + what + ":";
            for (size_t i = mFaultsSeen; i < faults.size(); ++i) text += "\n  " + faults[i];
            mFaultsSeen = faults.size();
            throw Failure{2, text};
        }
    }

    // Accepted answers are listed by the caller because several codes can mean success for one
    // selector, such as kMoreStreams and kNoMoreStreams for imGetInfo8. The list is searched
    // before the test for kUnhandled, which gets its own wording so that a selector still to be
    // written is told apart from one that failed.
    static void Require(uint32_t selector, int32_t result, std::initializer_list<int32_t> accepted) {
        Require(SelectorName(selector), result, accepted);
    }
    static void Require(const std::string& what, int32_t result, std::initializer_list<int32_t> accepted) {
        if (std::find(accepted.begin(), accepted.end(), result) != accepted.end()) return;
        if (result == kUnhandled)
            throw Failure{2, "the module does not handle " + what + " yet (it answered 3)"};
        throw Failure{2, what + " failed: it answered " + std::to_string(result)};
    }

    // The host builds the open record itself and returns its diff, so the trace and the clean
    // check are done here and AfterCall gets no records. The file joins mFiles once every check
    // has passed. Holding it by unique_ptr keeps its address fixed while the vector grows, which
    // mVideo, mAudioFiles and the returned reference depend on.
    OpenFile& OpenStream(uint32_t stream) {
        auto file = std::make_unique<OpenFile>();
        hostsim::RecordDiff diff;
        const int32_t r = mHost.Open(mClip, stream, file.get(), &diff);
        TraceWrites(diff);
        AfterCall("imOpenFile8", {});
        if (!diff.Clean()) throw Failure{2, "record check failed: " + diff.Describe()};
        Require("imOpenFile8", r, {kOk});
        mFiles.push_back(std::move(file));
        return *mFiles.back();
    }

    // imGetInfo8 on a record of the stream; the record's diff is checked.
    int32_t GetInfo(OpenFile& file, Record<layout::FileInfo>& info) {
        const int32_t r = mHost.GetInfo(file, info);
        AfterCall("imGetInfo8", {&info});
        return r;
    }

    // Besides returning the values it prepares later steps: mMoreStreams tells Audio whether
    // stream 1 exists, and mMatchName is filled for the info report. The request to the module is
    // repeated on each call, but the stream is opened once, through Video0.
    VideoInfo Video() {
        OpenFile& f = Video0();
        Record<layout::FileInfo> info;
        const int32_t r = GetInfo(f, info);
        Require("imGetInfo8 (video)", r, {kMoreStreams, kNoMoreStreams});
        mMoreStreams = r == kMoreStreams;
        VideoInfo v;
        v.width = info.Get(rec::FileInfo::kWidth);
        v.height = info.Get(rec::FileInfo::kHeight);
        v.aspectNum = info.Get(rec::FileInfo::kPixelAspectNum);
        v.aspectDen = info.Get(rec::FileInfo::kPixelAspectDen);
        v.rateNum = info.Get(rec::FileInfo::kRateNum);
        v.rateDen = info.Get(rec::FileInfo::kRateDen);
        v.duration = info.Get(rec::FileInfo::kDuration);
        mMatchName = MatchName(info);
        return v;
    }

    // The audio streams after Video(): a record per stream, opened in turn until 19.
    std::vector<AudioInfo> Audio() {
        // Needs Video() first: mMoreStreams starts false, and the loop would then open nothing and
        // return an empty list. Each answer decides whether the next stream is tried, so a clip
        // with two audio streams opens 1 and 2 and stops. A second call without Video() in between
        // also returns an empty list, as the last answer left the flag false.
        std::vector<AudioInfo> streams;
        for (uint32_t s = 1; mMoreStreams; ++s) {
            OpenFile& f = OpenStream(s);
            Record<layout::FileInfo> info;
            const int32_t r = GetInfo(f, info);
            Require("imGetInfo8 (audio stream " + std::to_string(s) + ")", r, {kMoreStreams, kNoMoreStreams});
            mMoreStreams = r == kMoreStreams;
            AudioInfo a;
            a.stream = s;
            a.channels = info.Get(rec::FileInfo::kChannels);
            a.sampleRate = info.Get(rec::FileInfo::kSampleRate);
            a.sampleType = info.Get(rec::FileInfo::kSampleType);
            a.samples = info.Get(rec::FileInfo::kSamples);
            streams.push_back(a);
            mAudioFiles.push_back(&f);
        }
        return streams;
    }

    // Opens stream 0 on first use and returns the same file from then on, so a command may call it
    // and Video() in either order.
    OpenFile& Video0() {
        if (!mVideo) mVideo = &OpenStream(0);
        return *mVideo;
    }
    // The index is the place in the list Audio() returned, not the stream number: 0 is stream 1.
    // Before Audio() has run, at() throws std::out_of_range.
    OpenFile& AudioFile(size_t i) { return *mAudioFiles.at(i); }
    const std::string& matchName() const { return mMatchName; }

    // The name is 16-bit text with the low byte first: the bytes 41 00 42 00 are "AB". It ends at
    // the first zero unit or at the field's end, and the bound i + 1 < size leaves out an odd last
    // byte.
    static std::string MatchName(const RecordBase& info) {
        std::vector<uint8_t> b = info.GetBytes(rec::FileInfo::kMatchName.offset, rec::FileInfo::kMatchName.width);
        std::u16string s;
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            char16_t c = char16_t(b[i] | b[i + 1] << 8);
            if (c == 0) break;
            s += c;
        }
        return hostsim::ToUtf8(s);
    }

    // Quiet and close every record, shut down, unload. Errors here only add to the report.
    int Finish(int status) {
        // A file without a record has nothing to close and is passed over. Quiet comes before
        // close, and each file has its own try block, so a failure on one does not keep the others
        // open.
        for (auto& f : mFiles) {
            if (!f->record) continue;
            try {
                Require("imQuietFile", mHost.Quiet(*f), {kOk});
                AfterCall("imQuietFile", {});
                Require("imCloseFile", mHost.Close(*f), {kOk});
                AfterCall("imCloseFile", {});
            } catch (const Failure& e) {
                std::fprintf(stderr, "montara-host: %s\n", e.message.c_str());
                // The first failure decides the exit status: one from the command or an earlier
                // file is not replaced by trouble during the clean-up, which is still printed.
                if (status == 0) status = e.exitCode;
            }
        }
        // Runs after the files are closed, because the module's global state must outlast their
        // records. It is skipped when imInit was not accepted.
        if (mInitialised) {
            try {
                Require(imShutdown, Call(imShutdown, hostsim::kPoisonPointer, hostsim::kPoisonPointer, {}), {kOk});
            } catch (const Failure& e) {
                std::fprintf(stderr, "montara-host: %s\n", e.message.c_str());
                if (status == 0) status = e.exitCode;
            }
        }
        mHost.Unload();
        // Leaks are taken after Unload, so whatever the module gives back on shutdown or while
        // being unloaded is not counted as lost.
        const hostsim::LeakReport leaks = mHost.Leaks();
        for (const std::string& l : leaks.frames) std::fprintf(stderr, "montara-host: leak: host frame %s\n", l.c_str());
        for (const std::string& l : leaks.blocks) std::fprintf(stderr, "montara-host: leak: memory block %s\n", l.c_str());
        for (const std::string& l : leaks.strings) std::fprintf(stderr, "montara-host: leak: host string %s\n", l.c_str());
        for (const std::string& l : leaks.suites) std::fprintf(stderr, "montara-host: leak: suite %s\n", l.c_str());
        // Leaks are printed with or without --strict, but change the status just under it and just
        // for a run that was otherwise successful: a run that ended with 2 stays at 2.
        if (!leaks.Clean() && mGlobal.strict && status == 0) status = 4;
        return status;
    }

private:
    Host& mHost;
    const Global& mGlobal;
    std::string mClip;
    bool mInitialised = false;
    // True while the last accepted imGetInfo8 answer announced another stream. Video() sets it and
    // Audio() uses it up.
    bool mMoreStreams = false;
    size_t mFaultsSeen = 0;
    std::string mMatchName;
    // Owns the opened files; mVideo and mAudioFiles point into it without owning, so nothing may
    // be removed from it while a command runs.
    std::vector<std::unique_ptr<OpenFile>> mFiles;
    OpenFile* mVideo = nullptr;
    std::vector<OpenFile*> mAudioFiles;
};

// ---- info -------------------------------------------------------------------------------

std::string ResourceText(void* module, const char* type, const char* name) {
    // The exported symbol serves as a known address inside the loaded library, from which the
    // utility finds the module whose resources are read.
    const void* addr = module ? dlsym(module, "xImportEntry") : nullptr;
    std::vector<uint8_t> data =
        zelcore::utility::GetBinaryFromModule(zelcore::utility::GetModuleFromAddress(addr), type, name);
    return std::string(data.begin(), data.end());
}

int Info(Host& host, Session& s, const CommandOptions& opts) {
    nlohmann::ordered_json out;
    // An ordered_json keeps keys in the order of their first insertion. This puts "clip" at the
    // head of the report, and the later assignment of the real path changes the value without
    // moving the key.
    out["clip"] = "";
    // File type.
    Record<layout::FileType> type;
    // The first parameter is a format index carried in a pointer, here index 0, and not an
    // address.
    Session::Require(imGetIndFormat,
                     s.Call(imGetIndFormat, reinterpret_cast<void*>(uintptr_t(0)), type, {&type}), {kOk});
    OpenFile& video = s.Video0();
    out["clip_id"] = video.clipId;
    out["file_type"] = {
        {"type", FourCCText(type.Get(rec::FileType::kType), false)},
        {"flags", type.Get(rec::FileType::kFlags)},
        {"flags_high", type.Get(rec::FileType::kFlagsHigh)},
        {"format_name", FieldText(type, rec::FileType::kFormatName.offset, rec::FileType::kFormatName.width)},
        {"short_name", FieldText(type, rec::FileType::kShortName.offset, rec::FileType::kShortName.width)},
        {"extensions", FieldText(type, rec::FileType::kExtensions.offset, rec::FileType::kExtensions.width)},
        {"open_type", FourCCText(video.fileType, false)},
    };
    out["resources"] = {{"TYPE", ResourceText(host.ModuleHandle(), "TYPE", "#1000")},
                        {"IMPT", ResourceText(host.ModuleHandle(), "IMPT", "#1000")}};

    const VideoInfo v = s.Video();
    nlohmann::ordered_json streams = nlohmann::ordered_json::array();
    streams.push_back({{"index", 0},
                       {"kind", "video"},
                       {"width", v.width},
                       {"height", v.height},
                       {"pixel_aspect", {v.aspectNum, v.aspectDen}},
                       {"rate", {v.rateNum, v.rateDen}},
                       {"duration", v.duration},
                       {"frames", v.frames()},
                       {"seconds", v.rateNum ? double(v.duration) / v.rateNum : 0.0},
                       {"match_name", s.matchName()}});
    // The code of the sample type is reported next to the bits derived from it: 8 becomes 16 bits,
    // 9 becomes 24, and another code gives 0 bits, not an error.
    for (const AudioInfo& a : s.Audio())
        streams.push_back({{"index", a.stream},
                           {"kind", "audio"},
                           {"channels", a.channels},
                           {"sample_rate", a.sampleRate},
                           {"bits", a.sampleType == 8 ? 16 : a.sampleType == 9 ? 24 : 0},
                           {"sample_type", a.sampleType},
                           {"samples", a.samples}});
    out["streams"] = streams;

    // Timecode and rate, then the five frame sizes. A module that does not handle these
    // selectors yet still gets the rest of the report; the run then ends with status 2.
    std::vector<std::string> unhandled;
    Record<layout::TimeInfo> time;
    // The record of the opened video stream tells the module which clip is meant, so Video0() must
    // have run by now.
    time.Set(rec::TimeInfo::kPrivate, video.record);
    // The timecode starts as zeros instead of poison. When the module answers without writing it,
    // FieldText finds a terminator at once and the report shows an empty text rather than bytes of
    // 0xA5.
    const uint8_t zeros[18] = {};
    time.SetBytes(rec::TimeInfo::kTimecode.offset, zeros, sizeof zeros);
    const int32_t tr = s.Call(imGetTimeInfo8, hostsim::kPoisonPointer, time, {&time});
    if (tr == kUnhandled) {
        unhandled.push_back("imGetTimeInfo8");
        out["time_info"] = nullptr;
    } else {
        // kOutOfRange is accepted beside kOk and goes into the report as the result, so a clip the
        // module answers that way still gets a complete report. The text output names the answer
        // when it is not kOk.
        Session::Require(imGetTimeInfo8, tr, {kOk, kOutOfRange});
        out["time_info"] = {{"result", tr},
                            {"timecode", FieldText(time, rec::TimeInfo::kTimecode.offset, rec::TimeInfo::kTimecode.width)},
                            {"rate", {time.Get(rec::TimeInfo::kRateNum), time.Get(rec::TimeInfo::kRateDen)}}};
    }

    nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
    for (int32_t i = 0; i < 5; ++i) {
        Record<layout::FrameSize> fs;
        fs.Set(rec::FrameSize::kIndex, i);
        const int32_t r = s.Call(imGetPreferredFrameSize, fs, hostsim::kPoisonPointer, {&fs});
        if (r == kUnhandled) {
            unhandled.push_back("imGetPreferredFrameSize");
            // Sizes gathered so far are dropped, and null instead of an array tells the text
            // output to print the notice.
            sizes = nullptr;
            break;
        }
        // The answer must say whether another size follows: kMoreSizes for indices 0 to 3 and kOk
        // for 4. kOk at index 2, for example, would mean a list of three and fails the run.
        Session::Require(imGetPreferredFrameSize, r, {i == 4 ? kOk : kMoreSizes});
        sizes.push_back({fs.Get(rec::FrameSize::kWidth), fs.Get(rec::FrameSize::kHeight)});
    }
    out["frame_sizes"] = sizes;
    out["clip"] = video.path;
    auto notYet = [](const char* selector) {
        return std::string("not handled by the module yet (") + selector + " answered 3)";
    };

    if (opts.Has("--json")) {
        std::cout << out.dump(2) << "\n";
    } else {
        const auto& ft = out["file_type"];
        std::cout << "clip: " << video.path << " (clip id " << video.clipId << ")\n";
        std::cout << "file type: '" << ft["type"].get<std::string>() << "' flags 0x" << std::hex
                  << ft["flags"].get<uint32_t>() << std::dec << " \"" << ft["format_name"].get<std::string>()
                  << "\" \"" << ft["short_name"].get<std::string>() << "\" extensions \""
                  << ft["extensions"].get<std::string>() << "\"; at open '" << ft["open_type"].get<std::string>()
                  << "'\n";
        std::cout << "resources: TYPE #1000 \"" << out["resources"]["TYPE"].get<std::string>() << "\", IMPT #1000 \""
                  << out["resources"]["IMPT"].get<std::string>() << "\"\n";
        // The text is printed from the JSON tree, not from the records, so both forms of the
        // report carry the same values. A field renamed above must be renamed here too.
        for (const auto& st : out["streams"]) {
            if (st["kind"] == "video") {
                std::cout << "stream 0: video " << st["width"] << "x" << st["height"] << ", pixel aspect "
                          << st["pixel_aspect"][0] << ":" << st["pixel_aspect"][1] << ", " << st["rate"][0] << "/"
                          << st["rate"][1] << " fps, " << st["frames"] << " frames ("
                          << st["seconds"].get<double>() << " s)\n";
            } else {
                std::cout << "stream " << st["index"] << ": audio, " << st["channels"] << " channel(s), "
                          << st["sample_rate"].get<double>() << " Hz, " << st["bits"] << "-bit, " << st["samples"]
                          << " samples\n";
            }
        }
        if (out["time_info"].is_null()) {
            std::cout << "timecode: " << notYet("imGetTimeInfo8") << "\n";
        } else {
            std::cout << "timecode: " << out["time_info"]["timecode"].get<std::string>() << " at "
                      << out["time_info"]["rate"][0] << "/" << out["time_info"]["rate"][1];
            if (tr != kOk) std::cout << " (imGetTimeInfo8 answered " << tr << ")";
            std::cout << "\n";
        }
        if (sizes.is_null()) {
            std::cout << "frame sizes: " << notYet("imGetPreferredFrameSize") << "\n";
        } else {
            std::cout << "frame sizes:";
            for (const auto& sz : sizes) std::cout << " " << sz[0] << "x" << sz[1];
            std::cout << "\n";
        }
    }
    // Thrown after the report is out, so the user sees what the module did answer while the exit
    // status is still 2.
    if (!unhandled.empty()) {
        std::string list;
        for (const std::string& u : unhandled) list += (list.empty() ? "" : ", ") + u;
        throw Failure{2, "the module does not handle " + list + " yet (it answered 3)"};
    }
    return 0;
}

// ---- analysis ---------------------------------------------------------------------------

int Analysis(Session& s, const CommandOptions& opts) {
    const uint64_t size = ParseUnsigned(opts.Get("--buffer", "4096"), "--buffer");
    if (size == 0 || size > (1u << 24)) Usage("--buffer must be 1 to 16777216 bytes");
    OpenFile& video = s.Video0();
    // The buffer has exactly the size told to the module, with poisoned guard bytes behind it. A
    // small --buffer therefore shows whether the module cuts its text to fit or writes past the
    // end.
    hostsim::OutBuffer text("imAnalysis text", size);
    Record<layout::Analysis> a;
    a.Set(rec::Analysis::kPrivate, video.record);
    a.Set(rec::Analysis::kSize, uint32_t(size));
    a.Set(rec::Analysis::kBuffer, reinterpret_cast<char*>(text.data()));
    const int32_t r = s.Call(imAnalysis, hostsim::kPoisonPointer, a, {&a});
    // Checked before the result, because an overrun matters whatever the module answered, and a
    // refusal would otherwise hide it.
    if (std::string over = text.OverrunReport(); !over.empty()) throw Failure{2, "record check failed: " + over};
    Session::Require(imAnalysis, r, {kOk});
    // The search is limited to the buffer. Text that fills it to the last byte without a zero is
    // an error; 4095 characters and the zero are the most that fit in the default 4096 bytes.
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(text.data(), 0, size));
    if (!end) throw Failure{2, "imAnalysis left its text without a terminator"};
    std::cout << std::string(reinterpret_cast<const char*>(text.data()), size_t(end - text.data()));
    return 0;
}

// ---- frames and play --------------------------------------------------------------------

// Processor time of every thread of the process so far.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Sums user and system time: 1.5 s of user time and 0.25 s of system time give 1.75. The value
    // has meaning as a difference between two calls, which is how Play uses it.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct FrameSpec {
    uint32_t width = 0, height = 0, format = kBgrx8;
};

// The two names differ in letter case alone, so the comparison must stay case-sensitive: "bgrx"
// has 8-bit channels, "BGrx" 32-bit floats.
uint32_t ParseFormat(const std::string& f) {
    if (f == "bgrx") return kBgrx8;
    if (f == "BGrx") return kBgrx32f;
    Usage("--format must be bgrx or BGrx, not " + f);
}

FrameSpec ResolveSize(Session& s, const VideoInfo& v, const std::string& size, uint32_t format) {
    static const char* const kNames[] = {"full", "half", "quarter", "eighth", "sixteenth"};
    FrameSpec spec;
    spec.format = format;
    // The position in kNames is also the index sent to the module and the shift of the fallback.
    // "quarter" is index 2, so a module that refuses it gives 1920x1080 >> 2 = 480x270. The
    // fallback applies to every answer but kOk and kMoreSizes, while record checks and host errors
    // inside Call still end the run.
    for (int i = 0; i < 5; ++i) {
        if (size != kNames[i]) continue;
        // The module's own sizes; the plain division when it does not give them.
        Record<layout::FrameSize> fs;
        fs.Set(rec::FrameSize::kIndex, i);
        const int32_t r = s.Call(imGetPreferredFrameSize, fs, hostsim::kPoisonPointer, {&fs});
        if (r == kOk || r == kMoreSizes) {
            spec.width = fs.Get(rec::FrameSize::kWidth);
            spec.height = fs.Get(rec::FrameSize::kHeight);
        } else {
            spec.width = v.width >> i;
            spec.height = v.height >> i;
        }
        return spec;
    }
    // An explicit size is split at the first x: "1280x720" gives 1280 and 720. The module is not
    // asked about it; SaveFrame or Play finds out whether the delivered frame matches.
    const size_t x = size.find('x');
    if (x == std::string::npos) Usage("--size must be full, half, quarter, eighth, sixteenth or WxH");
    spec.width = uint32_t(ParseUnsigned(size.substr(0, x), "--size width"));
    spec.height = uint32_t(ParseUnsigned(size.substr(x + 1), "--size height"));
    return spec;
}

void Progress(const char* what, uint64_t done, uint64_t total) {
    // The bar is drawn on standard error and just when that is a terminal, so logs and redirected
    // reports stay free of it. A total of zero returns early and avoids the division below.
    if (!isatty(2) || total == 0) return;
    // 3 of 8 done fills 3 * 30 / 8 = 11 places and leaves 19 blank. The carriage return redraws
    // the same line until done reaches total, which ends it.
    const int width = 30, filled = int(done * width / total);
    std::fprintf(stderr, "\r%s [%s%s] %llu/%llu", what, std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), (unsigned long long)done, (unsigned long long)total);
    if (done == total) std::fprintf(stderr, "\n");
}

// The asynchronous path: an importer, up to `window` requests queued, frames collected in order.
class AsyncReader {
public:
    // Creating the importer gives both the entry point and the handle that later asynchronous
    // calls need. The format record and the colour value are held by address, so the caller must
    // keep them alive as long as the reader.
    AsyncReader(Session& s, OpenFile& video, Record<layout::FrameFormat>& format, const uint32_t* colour)
        : mSession(s), mFormat(format), mColour(colour) {
        Record<layout::CreateAsync> create;
        create.Set(rec::CreateAsync::kPrivate, video.record);
        Session::Require(imCreateAsyncImporter,
                         s.Call(imCreateAsyncImporter, create, hostsim::kPoisonPointer, {&create}), {kOk});
        mEntry = create.Get(rec::CreateAsync::kEntry);
        mImporter = create.Get(rec::CreateAsync::kImporter);
        if (!mEntry || !mImporter) throw Failure{2, "imCreateAsyncImporter gave no entry point or no importer"};
    }
    // Covers the paths where an exception leaves the command before Close(). The failure is caught
    // and printed because an exception escaping a destructor ends the program, and here another
    // one may already be on its way.
    ~AsyncReader() {
        if (!mImporter) return;
        try {
            mSession.CallAsync("async close", kAsyncClose, mImporter, mEntry, {});
        } catch (const Failure& e) {
            std::fprintf(stderr, "montara-host: %s\n", e.message.c_str());
        }
    }
    // The handle is cleared before the call, so that if the close is refused and Require throws,
    // the destructor does not close the same importer again. Commands call this on success
    // because, unlike the destructor, it turns a refused close into a failed run.
    void Close() {
        void* importer = mImporter;
        mImporter = nullptr;
        Session::Require("async close", mSession.CallAsync("async close", kAsyncClose, importer, mEntry, {}), {kOk});
    }

    // Asks for one frame without waiting. The time must come from the same FrameTime calculation
    // as in the later Get, since the time is what ties the two calls together.
    void Queue(int64_t time) {
        auto r = std::make_unique<Record<layout::AsyncRequest>>();
        r->Set(rec::AsyncRequest::kImporter, mImporter);
        r->Set(rec::AsyncRequest::kTime, time);
        r->Set(rec::AsyncRequest::kFormat, static_cast<const void*>(mFormat.data()));
        r->Set(rec::AsyncRequest::kColourSpace, mColour);
        Session::Require("async queue", mSession.CallAsync("async queue", kAsyncQueue, *r, mEntry, {r.get()}), {kOk});
        // The record is kept until the reader is destroyed, so an address the module may have held
        // on to stays valid while it works on the request.
        mRequests.push_back(std::move(r));
    }

    // Polls every millisecond for up to 60 s; the frame handle.
    uint64_t Get(int64_t time) {
        Record<layout::AsyncGetFrame> g;
        // The module writes the 8-byte frame handle here through kFrameSlot; the guard bytes
        // behind it show a write of the wrong width.
        hostsim::OutBuffer slot("async frame slot", 8);
        g.Set(rec::AsyncGetFrame::kImporter, mImporter);
        g.Set(rec::AsyncGetFrame::kTime, time);
        g.Set(rec::AsyncGetFrame::kFormat, static_cast<const void*>(mFormat.data()));
        g.Set(rec::AsyncGetFrame::kFrameSlot, reinterpret_cast<uint64_t*>(slot.data()));
        g.Set(rec::AsyncGetFrame::kColourSpace, mColour);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The first poll comes before a sleep or a look at the deadline, so a frame that is ready
        // returns at once. The same records serve each poll, which works because AfterCall accepts
        // their contents every time. kNotReady is the one answer that leads to another try; the
        // others end the run through Require.
        for (;;) {
            const int32_t r = mSession.CallAsync("async get frame", kAsyncGetFrame, g, mEntry, {&g, &mFormat});
            if (std::string over = slot.OverrunReport(); !over.empty()) throw Failure{2, "record check failed: " + over};
            if (r == kOk) {
                uint64_t h;
                std::memcpy(&h, slot.data(), 8);
                return h;
            }
            Session::Require("async get frame", r, {kNotReady});
            if (std::chrono::steady_clock::now() > deadline)
                throw Failure{2, "async get frame: no frame after 60 s (time " + std::to_string(time) + ")"};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    Session& mSession;
    Record<layout::FrameFormat>& mFormat;
    const uint32_t* mColour;
    AsyncImportEntryFn mEntry = nullptr;
    void* mImporter = nullptr;
    std::deque<std::unique_ptr<Record<layout::AsyncRequest>>> mRequests;
};

// Takes over the handle: once the host knows the frame, it is disposed of on each path out, or the
// leak report would list it. The size and format are compared first, because a file of the wrong
// shape would look like a success.
void SaveFrame(Host& host, uint64_t handle, const FrameSpec& spec, const fs::path& file) {
    std::optional<hostsim::HostFrame> f = host.Frame(handle);
    if (!f) throw Failure{2, "the module handed over an unknown host frame"};
    if (f->format != spec.format || f->width() != spec.width || f->height() != spec.height) {
        host.DisposeFrame(handle);
        throw Failure{2, "the frame is " + std::to_string(f->width()) + "x" + std::to_string(f->height()) + " '" +
                             FourCCText(f->format, true) + "', not the requested " + std::to_string(spec.width) +
                             "x" + std::to_string(spec.height) + " '" + FourCCText(spec.format, true) + "'"};
    }
    std::string error;
    // The file is written before the frame is disposed of, since WritePng reads the pixels through
    // the frame. The result is judged afterwards, so a failed write does not keep the frame.
    const bool ok = montara::WritePng(file.string(), *f, &error);
    host.DisposeFrame(handle);
    if (!ok) throw Failure{2, error};
}

int Frames(Host& host, Session& s, const CommandOptions& opts) {
    const uint64_t from = ParseUnsigned(opts.Required("--from"), "--from");
    const uint64_t count = ParseUnsigned(opts.Required("--count"), "--count");
    const uint32_t format = ParseFormat(opts.Required("--format"));
    const fs::path outDir = opts.Required("--out");
    // An absent option and an explicit 0 are different requests: without a value the module gets a
    // null pointer and so no override, while 0 is passed as a real override.
    std::optional<uint32_t> colour;
    if (opts.Has("--colour-space")) {
        const uint64_t c = ParseUnsigned(opts.Get("--colour-space"), "--colour-space");
        if (c > 2) Usage("--colour-space must be 0, 1 or 2");
        colour = uint32_t(c);
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) throw Failure{2, "cannot create " + outDir.string() + ": " + ec.message()};

    OpenFile& video = s.Video0();
    const VideoInfo v = s.Video();
    const FrameSpec spec = ResolveSize(s, v, opts.Get("--size", "full"), format);
    Record<layout::FrameFormat> ff;
    // One format record describes the wanted frames for the whole command. Both paths hand the
    // module its address and check it after frame calls, so a write into it is noticed.
    ff.Set(rec::FrameFormat::kWidth, spec.width);
    ff.Set(rec::FrameFormat::kHeight, spec.height);
    ff.Set(rec::FrameFormat::kPixelFormat, spec.format);
    uint32_t colourValue = colour.value_or(0);
    const uint32_t* colourPtr = colour ? &colourValue : nullptr;
    // Pads the number to six digits, so frame 42 is frame-000042.png; larger numbers become longer
    // and are not cut. The 32 bytes hold the longest case: 6 + 20 digits + 4 and the terminator
    // make 31.
    auto name = [&](uint64_t f) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "frame-%06llu.png", (unsigned long long)f);
        return outDir / buf;
    };

    if (!opts.Has("--async")) {
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t f = from + i;
            // Both record and slot are made anew for each frame, so they start as poison and a
            // value left from the frame before cannot pass for this one's.
            Record<layout::SourceVideo> sv;
            hostsim::OutBuffer slot("imGetSourceVideo frame slot", 8);
            sv.Set(rec::SourceVideo::kPrivate, video.record);
            sv.Set(rec::SourceVideo::kTime, host.FrameTime(f, v.rateNum, v.rateDen));
            sv.Set(rec::SourceVideo::kFormat, static_cast<const void*>(ff.data()));
            sv.Set(rec::SourceVideo::kFrameSlot, reinterpret_cast<uint64_t*>(slot.data()));
            sv.Set(rec::SourceVideo::kColourSpace, colourPtr);
            // kTime is in the host's ticks, worked out from the frame number and the clip's rate,
            // and the slot receives the frame handle. The guard check again precedes the judgement
            // of the result.
            const int32_t r = s.Call(imGetSourceVideo, hostsim::kPoisonPointer, sv, {&sv, &ff});
            if (std::string over = slot.OverrunReport(); !over.empty()) throw Failure{2, "record check failed: " + over};
            Session::Require("imGetSourceVideo (frame " + std::to_string(f) + ")", r, {kOk});
            uint64_t h;
            std::memcpy(&h, slot.data(), 8);
            SaveFrame(host, h, spec, name(f));
            Progress("frames", i + 1, count);
        }
    } else {
        AsyncReader reader(s, video, ff, colourPtr);
        constexpr uint64_t kWindow = 8;
        uint64_t queued = 0;
        // The queue is topped up to kWindow frames from the one being collected. With 20 frames, i
        // = 0 queues 0 to 7, i = 1 adds 8, and from i = 12 on nothing is left to add. Frames are
        // collected in order even if the module finishes them in another.
        for (uint64_t i = 0; i < count; ++i) {
            while (queued < count && queued < i + kWindow) reader.Queue(host.FrameTime(from + queued++, v.rateNum, v.rateDen));
            const uint64_t h = reader.Get(host.FrameTime(from + i, v.rateNum, v.rateDen));
            SaveFrame(host, h, spec, name(from + i));
            Progress("frames", i + 1, count);
        }
        reader.Close();
    }
    // The override is a plain variable and not a poisoned record, so it is compared by hand after
    // the last frame.
    if (colour && colourValue != *colour) throw Failure{2, "the module wrote into the colour-space override"};
    std::cout << "wrote " << count << " frame(s) of " << spec.width << "x" << spec.height << " '"
              << FourCCText(spec.format, true) << "' into " << outDir.string() << "\n";
    return 0;
}

int Play(Host& host, Session& s, const CommandOptions& opts) {
    const uint32_t format = ParseFormat(opts.Get("--format", "bgrx"));
    // The window sets how many requests are open at once. Zero would queue nothing, and the first
    // Get would wait for a frame nobody asked for.
    const uint64_t window = ParseUnsigned(opts.Get("--window", "8"), "--window");
    if (window == 0) Usage("--window must be at least 1");
    OpenFile& video = s.Video0();
    const VideoInfo v = s.Video();
    const FrameSpec spec = ResolveSize(s, v, opts.Get("--size", "full"), format);
    Record<layout::FrameFormat> ff;
    ff.Set(rec::FrameFormat::kWidth, spec.width);
    ff.Set(rec::FrameFormat::kHeight, spec.height);
    ff.Set(rec::FrameFormat::kPixelFormat, spec.format);
    const uint64_t count = v.frames();
    // An editor's frames are not poisoned: filling them costs the host about as much
    // memory traffic as the module's own conversion.
    host.SetFramePoison(opts.Has("--poison"));
    // Made before the clocks are read, so creating the importer counts neither as playing time nor
    // as processor time.
    AsyncReader reader(s, video, ff, nullptr);
    const uint64_t hostCpuBefore = host.GetCounters().frameSuiteCpuNanoseconds;
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    double firstLatency = 0;
    uint64_t queued = 0;
    for (uint64_t i = 0; i < count; ++i) {
        while (queued < count && queued < i + window) reader.Queue(host.FrameTime(queued++, v.rateNum, v.rateDen));
        const uint64_t h = reader.Get(host.FrameTime(i, v.rateNum, v.rateDen));
        // Measured from before the first requests were queued, so it includes filling the window
        // as well as waiting for frame 0.
        if (i == 0) firstLatency = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::optional<hostsim::HostFrame> f = host.Frame(h);
        // A handle the host does not know cannot be disposed of, hence the inner test; a known
        // frame of the wrong shape is released before the throw.
        if (!f || f->width() != spec.width || f->height() != spec.height || f->format != spec.format) {
            if (f) host.DisposeFrame(h);
            throw Failure{2, "frame " + std::to_string(i) + " is not the requested size and format"};
        }
        host.DisposeFrame(h);
        Progress("play", i + 1, count);
    }
    // Closed before the clocks are read again, so work the module finishes while closing counts
    // towards the result.
    reader.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Process time covers all threads, the module's workers and the host's frame suite alike, so
    // the suite's own count is taken off. With 2.5 s in total and 0.4 s for the host, 2.1 s
    // remain, or 7.0 ms a frame over 300 frames. This loop's own small share stays in the module's
    // figure.
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double hostCpu = double(host.GetCounters().frameSuiteCpuNanoseconds - hostCpuBefore) / 1e9;
    // Turns poison back on, the state in which the other commands run.
    host.SetFramePoison(true);
    std::printf("played %llu frame(s) of %ux%u '%s' in %.3f s: %.2f frames per second; first frame after %.1f ms\n",
                (unsigned long long)count, spec.width, spec.height, FourCCText(spec.format, true).c_str(), seconds,
                seconds > 0 ? double(count) / seconds : 0.0, firstLatency * 1000.0);
    std::printf("processor time: module %.3f s (%.1f ms a frame), host frame creation and disposal %.3f s%s\n",
                cpu - hostCpu, count > 0 ? (cpu - hostCpu) * 1000.0 / double(count) : 0.0, hostCpu,
                opts.Has("--poison") ? " (with poison)" : "");
    const hostsim::Counters c = host.GetCounters();
    std::printf("host frames: %llu in fresh buffers, %llu in reused ones\n",
                (unsigned long long)c.frameBuffersAllocated, (unsigned long long)c.frameBuffersReused);
    return 0;
}

// ---- audio ------------------------------------------------------------------------------

int Audio(Session& s, const CommandOptions& opts) {
    const std::string out = opts.Required("--out");
    const uint64_t from = ParseUnsigned(opts.Get("--from", "0"), "--from");
    // Called for its effect on the session: it sets the flag that lets Audio() go on to stream 1.
    // The returned video values are not needed.
    s.Video();
    const std::vector<AudioInfo> streams = s.Audio();
    if (streams.empty()) throw Failure{2, "the clip has no audio stream"};
    // The first stream's length and sample rate stand for the whole file; each stream becomes one
    // channel of the WAV.
    const uint64_t total = streams[0].samples;
    if (from > total) Usage("--from lies beyond the clip's " + std::to_string(total) + " samples");
    // The module delivers nothing past the clip's end: a longer count is cut there.
    const uint64_t asked = opts.Has("--count") ? ParseUnsigned(opts.Get("--count"), "--count") : total - from;
    // With 100000 samples, --from 90000 and --count 20000, this leaves 10000. Starting exactly at
    // the end is allowed and gives a file without samples. The subtraction cannot wrap, as from
    // was checked against total.
    const uint64_t count = std::min(asked, total - from);
    std::vector<std::vector<float>> samples(streams.size(), std::vector<float>(count));
    constexpr uint64_t kChunk = 48000;
    for (size_t c = 0; c < streams.size(); ++c) {
        OpenFile& f = s.AudioFile(c);
        // Asks in pieces of at most 48000 samples: 100000 are read as 48000, 48000 and 4000. The
        // last piece gets a buffer of just its own size, so the guard bytes lie directly behind
        // the final sample.
        for (uint64_t done = 0; done < count;) {
            const uint32_t n = uint32_t(std::min(kChunk, count - done));
            hostsim::OutBuffer buf("imImportAudio7 samples", size_t(n) * 4);
            // Room for eight channel pointers, of which the first is filled and the other seven
            // stay poison. A module that writes to a second channel follows a poison pointer and
            // faults instead of spoiling memory unseen.
            hostsim::PoisonBuffer pointers(8 * 8);
            float* p = reinterpret_cast<float*>(buf.data());
            pointers.HostWrite(0, &p, sizeof p);
            Record<layout::Audio> a;
            a.Set(rec::Audio::kStart, int64_t(from + done));
            a.Set(rec::Audio::kCount, n);
            a.Set(rec::Audio::kBuffers, reinterpret_cast<float**>(pointers.data()));
            a.Set(rec::Audio::kPrivate, f.record);
            const int32_t r = s.Call(imImportAudio7, hostsim::kPoisonPointer, a, {&a});
            if (std::string over = buf.OverrunReport(); !over.empty()) throw Failure{2, "record check failed: " + over};
            // HostWrite put the pointer into the baseline too, so any changed byte here was
            // written by the module, in the pointers or in the guard behind them.
            if (!pointers.ChangedRanges().empty()) throw Failure{2, "imImportAudio7 wrote into the buffer pointers"};
            Session::Require("imImportAudio7 (stream " + std::to_string(streams[c].stream) + ")", r, {kOk});
            std::memcpy(samples[c].data() + done, buf.data(), size_t(n) * 4);
            done += n;
            // Counts over all streams: with two of 100000 samples, the first piece of the second
            // stream shows 148000 of 200000.
            Progress("audio", c * count + done, streams.size() * count);
        }
    }
    std::string error;
    if (!montara::WriteWav(out, samples, int(streams[0].sampleRate), &error)) throw Failure{2, error};
    std::cout << "wrote " << count << " sample(s) of " << streams.size() << " channel(s) at " << streams[0].sampleRate
              << " Hz into " << out;
    if (count < asked) std::cout << " (" << asked << " asked; the clip ends after sample " << total << ")";
    std::cout << "\n";
    return 0;
}

// ---- settings ---------------------------------------------------------------------------

int Settings(Host& host, Session& s, const CommandOptions& opts) {
    std::string script;
    // Counts presence, so giving two of the options is refused like giving none.
    const int choices = int(opts.Has("--choose")) + int(opts.Has("--cancel")) + int(opts.Has("--dialog"));
    if (choices != 1) Usage("settings needs exactly one of --choose LABEL, --cancel, --dialog SCRIPT");
    if (opts.Has("--choose")) {
        std::string label;
        // Doubles single quotes, so that a label containing one stays a single quoted string in
        // the script: it's becomes it''s.
        for (char c : opts.Get("--choose")) label += c == '\'' ? std::string("''") : std::string(1, c);
        script = "select ColorSpace '" + label + "'; press okButton";
    } else if (opts.Has("--cancel")) {
        script = "press cancelButton";
    } else {
        script = opts.Get("--dialog");
    }
#if !MONTARA_WITH_ZELUI
    (void)host;
    (void)s;
    throw Failure{2, "this montara-host was built without the dialog library"};
#else
    OpenFile& video = s.Video0();
    // Needed before SettingsBuffer: the clip's settings buffer comes from the imGetInfo8 call made
    // here.
    s.Video();
    uint32_t* buffer = static_cast<uint32_t*>(host.SettingsBuffer(video.clipId));
    if (!buffer) throw Failure{2, "imGetInfo8 gave the clip no settings buffer"};
    // Copied before the dialog runs, because the module changes the value in place and the report
    // shows both.
    const uint32_t old = *buffer;

    Record<layout::FileAccess> access;
    access.Set(rec::FileAccess::kFileValue, video.fileValue);
    // The first of two calls passes no buffer and asks for the size alone. It must come back as 4,
    // the size of the uint32_t that this command reads and prints.
    Record<layout::Settings> ask;
    ask.Set(rec::Settings::kBuffer, static_cast<void*>(nullptr));
    ask.Set(rec::Settings::kSize, uint32_t(0));
    ask.Set(rec::Settings::kReturnAtOnce, uint8_t(0));
    Session::Require(imGetPrefs8, s.Call(imGetPrefs8, access, ask, {&access, &ask}), {kOk});
    if (ask.Get(rec::Settings::kSize) != 4)
        throw Failure{2, "imGetPrefs8 without a buffer gave the size " + std::to_string(ask.Get(rec::Settings::kSize)) +
                             ", not 4"};

    // Installed after the size request, so the script answers just the call that opens the dialog.
    zelui::host::SetResponseProvider(zelui::host::ParseScript(script));
    // The refresh list covers the whole run. Remembering its length leaves out requests made
    // before the dialog, which say nothing about the user's choice.
    const size_t refreshesBefore = host.GetCounters().refreshes.size();
    Record<layout::Settings> run;
    run.Set(rec::Settings::kBuffer, static_cast<void*>(buffer));
    run.Set(rec::Settings::kSize, uint32_t(4));
    run.Set(rec::Settings::kReturnAtOnce, uint8_t(0));
    const int32_t r = s.Call(imGetPrefs8, access, run, {&access, &run});
    // The provider is removed and the dialog trace printed before the result is judged, so a
    // refused call still shows how far the script got.
    zelui::host::SetResponseProvider(nullptr);
    for (const std::string& line : zelui::host::TakeDialogTrace()) std::fprintf(stderr, "dialog: %s\n", line.c_str());
    Session::Require(imGetPrefs8, r, {kOk});
    const std::vector<uint64_t> refreshes = host.GetCounters().refreshes;
    // Looks for this clip's file value among the new entries; a refresh of something else does not
    // count.
    const bool refreshed = std::count(refreshes.begin() + long(refreshesBefore), refreshes.end(), video.fileValue) > 0;
    std::cout << "old: " << old << " (" << ColourSpaceName(old) << ")\n";
    std::cout << "new: " << *buffer << " (" << ColourSpaceName(*buffer) << ")\n";
    std::cout << "refresh: " << (refreshed ? "asked" : "not asked") << "\n";
    return 0;
#endif
}

// Applies the same rules as ResolveSize, but needs no session or clip, so it can run before the
// module is loaded. "x720" fails because the empty width is not a number. The two functions must
// accept the same forms.
void CheckSize(const std::string& size) {
    for (const char* name : {"full", "half", "quarter", "eighth", "sixteenth"})
        if (size == name) return;
    const size_t x = size.find('x');
    if (x == std::string::npos) Usage("--size must be full, half, quarter, eighth, sixteenth or WxH");
    ParseUnsigned(size.substr(0, x), "--size width");
    ParseUnsigned(size.substr(x + 1), "--size height");
}

// Option values are checked before the module is loaded, so a usage error never runs imInit.
void Validate(const std::string& command, const CommandOptions& o) {
    // Parsed values are thrown away here and parsed again by the command, so a changed limit must
    // be changed in both places. The info command has no entry because its one option is a flag.
    if (command == "analysis") {
        const uint64_t size = ParseUnsigned(o.Get("--buffer", "4096"), "--buffer");
        if (size == 0 || size > (1u << 24)) Usage("--buffer must be 1 to 16777216 bytes");
    } else if (command == "frames") {
        ParseUnsigned(o.Required("--from"), "--from");
        ParseUnsigned(o.Required("--count"), "--count");
        ParseFormat(o.Required("--format"));
        o.Required("--out");
        if (o.Has("--colour-space") && ParseUnsigned(o.Get("--colour-space"), "--colour-space") > 2)
            Usage("--colour-space must be 0, 1 or 2");
        CheckSize(o.Get("--size", "full"));
    } else if (command == "audio") {
        o.Required("--out");
        ParseUnsigned(o.Get("--from", "0"), "--from");
        if (o.Has("--count")) ParseUnsigned(o.Get("--count"), "--count");
    } else if (command == "play") {
        ParseFormat(o.Get("--format", "bgrx"));
        CheckSize(o.Get("--size", "full"));
        if (ParseUnsigned(o.Get("--window", "8"), "--window") == 0) Usage("--window must be at least 1");
    } else if (command == "settings") {
        if (int(o.Has("--choose")) + int(o.Has("--cancel")) + int(o.Has("--dialog")) != 1)
            Usage("settings needs exactly one of --choose LABEL, --cancel, --dialog SCRIPT");
    }
}

// Looks beside the program itself, not in the current folder, so it can be started from anywhere.
// If the link cannot be read, the current folder is used. When neither candidate exists, the first
// is returned anyway, so that the load error names a path.
std::string DefaultModule() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path dir = ec ? fs::path(".") : self.parent_path();
    for (const fs::path& p : {dir / "Brindle.so", dir / ".." / "lib" / "Brindle.so"})
        if (fs::exists(p)) return p.lexically_normal().string();
    return (dir / "Brindle.so").string();
}

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for among all arguments before anything is parsed, so help is shown even when the
    // rest of the line is incomplete or wrong.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        }
    Global g;
    size_t i = 0;
    // Steps i onto the option's value, and the loop's own ++i then passes it. The name passed in
    // refers to an element of args, which does not change, so it stays valid while i moves.
    auto value = [&](const std::string& name) -> std::string {
        if (i + 1 >= args.size()) Usage(name + " needs a value");
        return args[++i];
    };
    // Global options end at the first argument without leading dashes, which is the command. One
    // written after the clip goes to the command's own options and is refused there.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (a == "--module") {
            g.module = value(a);
        } else if (a == "--host-version") {
            const std::string v = value(a);
            const size_t dot = v.find('.');
            if (dot == std::string::npos) Usage("--host-version is M.m, not " + v);
            g.major = uint32_t(ParseUnsigned(v.substr(0, dot), "--host-version"));
            g.minor = uint32_t(ParseUnsigned(v.substr(dot + 1), "--host-version"));
        } else if (a == "--ticks") {
            // Numbers above the signed 64-bit range turn negative in the conversion, so the test
            // below refuses them together with zero.
            g.ticks = int64_t(ParseUnsigned(value(a), "--ticks"));
            if (*g.ticks <= 0) Usage("--ticks must be positive");
        } else if (a == "--interface-version") {
            g.interfaceVersion = int32_t(ParseUnsigned(value(a), "--interface-version"));
        } else if (a == "--config-home") {
            g.configHome = value(a);
        } else if (a == "--trace") {
            g.trace = true;
        } else if (a == "--strict") {
            g.strict = true;
        } else {
            Usage("unknown option " + a);
        }
    }
    if (i >= args.size()) Usage("no command");
    const std::string command = args[i++];
    static const char* const kCommands[] = {"info", "analysis", "frames", "audio", "play", "settings"};
    if (std::find_if(std::begin(kCommands), std::end(kCommands), [&](const char* c) { return command == c; }) ==
        std::end(kCommands))
        Usage("unknown command " + command);
    if (i >= args.size()) Usage(command + " needs a clip");
    const std::string clip = args[i++];
    const std::vector<std::string> rest(args.begin() + long(i), args.end());

    std::unique_ptr<CommandOptions> opts;
    // Each command lists the options that take a value and then those that are flags. An option
    // missing here is refused as unknown, even if the command's code asks for it.
    if (command == "info") opts = std::make_unique<CommandOptions>(rest, std::vector<std::string>{}, std::vector<std::string>{"--json"});
    if (command == "analysis") opts = std::make_unique<CommandOptions>(rest, std::vector<std::string>{"--buffer"}, std::vector<std::string>{});
    if (command == "frames")
        opts = std::make_unique<CommandOptions>(
            rest, std::vector<std::string>{"--from", "--count", "--format", "--colour-space", "--size", "--out"},
            std::vector<std::string>{"--async"});
    if (command == "audio") opts = std::make_unique<CommandOptions>(rest, std::vector<std::string>{"--out", "--from", "--count"}, std::vector<std::string>{});
    if (command == "play") opts = std::make_unique<CommandOptions>(rest, std::vector<std::string>{"--format", "--size", "--window"}, std::vector<std::string>{"--poison"});
    if (command == "settings")
        opts = std::make_unique<CommandOptions>(rest, std::vector<std::string>{"--choose", "--dialog"},
                                                std::vector<std::string>{"--cancel"});

    // Usage errors are reported before the check for the clip, and both come before the host
    // exists, so there is nothing to shut down if either fails.
    Validate(command, *opts);
    if (!fs::exists(clip)) throw Failure{2, "no such clip: " + clip};

    // The host's folder, as the editor makes it, before imInit.
    if (!g.configHome.empty()) setenv("XDG_CONFIG_HOME", g.configHome.c_str(), 1);
    // An empty XDG_CONFIG_HOME counts as unset and falls back to .config in the home folder.
    // Without either variable the path stays empty and no folder is made.
    fs::path config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        config = x;
    else if (const char* home = std::getenv("HOME"))
        config = fs::path(home) / ".config";
    if (!config.empty()) {
        std::error_code ec;
        // With the default version the last part is "9.0". The error code is not looked at, so a
        // folder that cannot be made does not stop the run.
        fs::create_directories(config / "Quorvel" / "Velmont" / (std::to_string(g.major) + "." + std::to_string(g.minor)), ec);
    }

    Host host;
    host.SetHostVersion(g.major, g.minor);
    if (g.ticks) host.SetTicksPerSecond(*g.ticks);
    if (g.interfaceVersion) host.SetInterfaceVersion(*g.interfaceVersion);
    if (g.trace) host.SetTrace([](const std::string& line) { std::fprintf(stderr, "trace: %s\n", line.c_str()); });
    const std::string module = g.module.empty() ? DefaultModule() : g.module;
    std::string error;
    if (!host.Load(module, &error)) throw Failure{2, "cannot load the module " + module + ": " + error};

    // The clip's path is made absolute and tidied first, so the module does not depend on the
    // working folder.
    Session s(host, g, fs::absolute(clip).lexically_normal().string());
    int status = 0;
    // From here on a failure must not leave Run directly: it is printed and turned into a status,
    // so that Finish still closes the records, shuts the module down and reports leaks.
    try {
        s.Start();
        if (command == "info") status = Info(host, s, *opts);
        if (command == "analysis") status = Analysis(s, *opts);
        if (command == "frames") status = Frames(host, s, *opts);
        if (command == "audio") status = Audio(s, *opts);
        if (command == "play") status = Play(host, s, *opts);
        if (command == "settings") status = Settings(host, s, *opts);
    } catch (const Failure& e) {
        std::fprintf(stderr, "montara-host: %s\n", e.message.c_str());
        if (e.exitCode == 1) std::fprintf(stderr, "(montara-host --help lists the commands)\n");
        status = e.exitCode;
    }
    return s.Finish(status);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const Failure& e) {
        std::fprintf(stderr, "montara-host: %s\n", e.message.c_str());
        if (e.exitCode == 1) std::fprintf(stderr, "(montara-host --help lists the commands)\n");
        return e.exitCode;
    } catch (const std::exception& e) {
        // Other exceptions, such as one from the file system or the JSON library, end with 2, the
        // status used for failures that are not usage errors.
        std::fprintf(stderr, "montara-host: %s\n", e.what());
        return 2;
    }
}
