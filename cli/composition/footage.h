// Footage layers' pictures: stills and image sequences decoded into the host's
// premultiplied pixels, the sequence frame chosen by composition time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/composition/composition_model.h"
#include "host/host.h"

namespace comp {

// Failures of footage read while rendering; the host cannot be told, so the
// renderer reads them after each frame.
struct FootageLog {
    std::vector<std::string> problems;
};

// Decodes `path` as premultiplied pixels; throws CompositionError "cannot read
// image ..." or "cannot decode image ...".
vhost::ImagePtr loadFootageImage(const std::string& path);
// Width and height from the file's header; throws like loadFootageImage.
void probeFootageImage(const std::string& path, int& width, int& height);

// The picture of the layer at a composition time; sequence frames decoded once
// and kept while they are in use.
vhost::FootageFn footageFunction(const FootageSource& footage, double frameRate, std::shared_ptr<FootageLog> log);

}  // namespace comp
