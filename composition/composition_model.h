// A composition as a value: plain records, times in frames. It holds no opened
// file and no place in a text; whoever renders opens the footage it names
// (composition/footage.h), and a reading keeps the text's places beside it for messages.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "composition/keyframes.h"
#include "composition/param_catalog.h"
#include "host/host.h"
#include "media/sequence_pattern.h"

namespace vshot {

enum class LayerType { Footage, Camera, Light };

struct FootageClip {
    std::string source;             // as written in the file
    vmedia::SequencePattern files;  // the source resolved against the file's folder
    long long firstFrame = 1;       // sequence number shown at startTime
    enum class Kind { Still, Sequence, Video } kind = Kind::Still;
    double ownFrameRate = 0;  // a video's own rate, by which its frames are counted
    double startTime = 0;  // the composition frame at which firstFrame shows
    // Sequences: a time outside the files on disk is read as it falls (and fails
    // when the file is missing), loops the sequence, or holds its end frame.
    enum class Outside { Read, Loop, Hold } outside = Outside::Read;
    long long length = 0;  // files from firstFrame on without a gap; counted for loop and hold
};

// How a footage layer reaches the output.
struct LayerLook {
    bool visible = true;
    vhost::BlendingMode blending = vhost::BlendingMode::Normal;
    Track opacity = constantTrack(100);
    double inPoint = -std::numeric_limits<double>::infinity();  // frames; shows from here
    double outPoint = std::numeric_limits<double>::infinity();  // up to, not including, here
};

struct CameraValues {
    Track position, pointOfInterest, zoom, rotation, orientation, focusDistance, aperture;
};

struct LightValues {
    AEGP_LightType type = AEGP_LightType_POINT;
    Track position, pointOfInterest, rotation, orientation, color, intensity, coneAngle;
};

struct LayerEntry {
    std::string name;
    LayerType type = LayerType::Footage;
    std::string path;  // JSON path, for messages
    FootageClip footage;
    LayerLook look;
    CameraValues camera;
    LightValues light;
};

// One effect parameter the file sets. Values: numbers as they are, popups as the
// choice number, checkboxes 0/1, the colour as bytes 0-255, layers as the index
// of the composition layer (-1 for none).
struct EffectParam {
    ParamInfo info;
    Track track;
    std::string path;
};

struct CompositionModel {
    std::string file;     // as named by the user, for messages
    std::string baseDir;  // paths in the file are relative to it
    int width = 0, height = 0;
    double frameRate = 0;
    double durationFrames = 0;
    double pixelAspect = 1;
    bool motionBlur = false;
    double shutterAngle = 180;
    std::vector<LayerEntry> layers;  // top to bottom
    int effectLayer = -1;
    std::vector<EffectParam> params;
    bool fit = false;  // the effect block's "fit": frame the effect layer with the effect's own camera
    int fitWidth = 0, fitHeight = 0;  // the effect layer's size it frames (its first picture)
};

}  // namespace vshot
