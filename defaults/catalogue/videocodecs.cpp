// The video compressors of movie output: a compressor code stands for the
// encoder libavformat maps it to through its AVI tags.
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "defaults/catalogue/designsets.h"
#include "defaults/defaults.h"
#include "platform/base/resources.h"

namespace {

// Null in two cases: the code has no entry in the RIFF tag table, or it has one but this
// libavcodec has no encoder for the id.
const AVCodec* encoderfor(uint32_t code) {
  // av_codec_get_id walks the array until it meets a null pointer, so the closing nullptr is
  // needed.
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tags, code);
  if (id == AV_CODEC_ID_NONE) return nullptr;
  return avcodec_find_encoder(id);
}

bool systemopens(uint32_t code) { return encoderfor(code) != nullptr; }

std::vector<uint32_t> systeminstalled() {
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  std::vector<uint32_t> out;
  void* state = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&state)) {
    if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO) continue;
    const unsigned tag = av_codec_get_tag(tags, codec->id);
    // Several encoders can serve one codec id, so the same tag may be listed more than once.
    if (tag != 0) out.push_back(tag);
  }
  return out;
}

bool systemdescribe(uint32_t code, std::string& text) {
  const AVCodec* codec = encoderfor(code);
  if (codec == nullptr || codec->long_name == nullptr) return false;
  text = codec->long_name;
  return true;
}

const qbvideocodecs ksystem = {systemopens, systeminstalled, systemdescribe};
const qbvideocodecs* gcodecs = &ksystem;
uint32_t gremembered = 0;

}  // namespace

// The record is kept by pointer and must outlive its use here. The remembered code is dropped
// because it was chosen with the former record.
void SetVideoCodecs(const qbvideocodecs* codecs) {
  gcodecs = codecs != nullptr ? codecs : &ksystem;
  gremembered = 0;
}

uint32_t GetDefaultAviCodec() {
  // A result of 0 is not remembered, so a search that found nothing runs again on the next call.
  if (gremembered != 0) return gremembered;
  for (uint32_t code : {FourCC("DIVX"), FourCC("CVID"), FourCC("IV50"), FourCC("IV32"), FourCC("XVID")})
    if (gcodecs->opens(code)) return gremembered = code;
  std::string text;
  // Reached when none of the preferred codes opens; here a codec must also give a description.
  for (uint32_t code : gcodecs->installed())
    if (gcodecs->opens(code) && gcodecs->describe(code, text)) return gremembered = code;
  return 0;
}

bool GetVideoCodecDescription(uint32_t code, std::string& text) {
  text.clear();
  // A codec that opens but has no description still counts as known: the result is true with an
  // empty text.
  if (gcodecs->opens(code)) {
    std::string described;
    if (gcodecs->describe(code, described)) text = described;
    return true;
  }
  if (code == FourCC("DIB ") || code == FourCC("RGB ") || code == FourCC("RAW ")) {
    text = std::string(qb::res::string(18809));
    return true;
  }
  return false;
}
