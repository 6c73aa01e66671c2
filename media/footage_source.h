// Footage as pictures by frame number, behind one interface: a still shows the
// same picture at every number, an image sequence one file per number, and a
// video source can decode its frames the same way. Which number a layer shows
// at a composition time is the caller's choice.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "media/sequence_pattern.h"

namespace vmedia {

struct PictureSize {
    int width = 0;
    int height = 0;
};

class FootageSource {
public:
    virtual ~FootageSource() = default;

    // False when every frame number shows the same picture.
    virtual bool changesOverTime() const = 0;
    // The file behind frame `number`, for messages.
    virtual std::string nameOf(long long number) const = 0;
    // Width and height of frame `number` without decoding it; ReadError
    // "cannot read image ..." or "cannot decode image ...".
    virtual PictureSize probe(long long number) const = 0;
    // Frame `number` as premultiplied pixels; ReadError "cannot open image ..."
    // or "cannot decode image ...".
    virtual vhost::ImagePtr frameAt(long long number) const = 0;
    // Frames a second of footage with its own time base (video): frame numbers
    // then count from its first frame at that rate. 0: one number a
    // composition frame (stills, image sequences).
    virtual double ownFrameRate() const { return 0; }
    // Frames in the footage, -1 when unbounded (stills, sequences).
    virtual long long frameCount() const { return -1; }
};

using FootageSourcePtr = std::shared_ptr<const FootageSource>;

// Decodes the still now, so a bad file is found when it is named.
FootageSourcePtr openStill(const std::string& path);
// Reads nothing until a frame is asked for.
FootageSourcePtr openImageSequence(const SequencePattern& files);

}  // namespace vmedia
