/*
 * Pairs each setting the user gave with the words that gave it, so a warning can quote its source.
 * Both collectors feed ineffectivePictureSettings, which reads the object type, blending mode and
 * driver switch back from the host, so the values must have reached the host before it is called.
 * Its lines then go to reportIneffectiveSettings.
 */
#include "cli/ineffective_settings.h"

#include <ostream>

#include "cli/cli_error.h"
#include "host/host.h"

namespace vcli {

std::vector<vref::GivenSetting> givenBySets(const std::vector<SetArgument>& sets) {
    std::vector<vref::GivenSetting> given;
    for (const SetArgument& set : sets) given.push_back({set.key, "--set " + set.text});
    return given;
}

std::vector<vref::GivenSetting> givenByLook(const vshot::Look& look, const std::string& file) {
    std::vector<vref::GivenSetting> given;
    for (const vshot::EffectParam& p : look.params) given.push_back({p.info.field, file + ": " + p.info.field});
    return given;
}

std::vector<std::string> ineffectivePictureSettings(const vhost::Host& host, const std::vector<vref::GivenSetting>& given,
                                                    const std::string& driverLayerFile) {
    vref::RenderUse use;
    use.combinations.push_back({vx::ObjectType(host.valueAt(vx::kObjectTypeParam, 0).u.pd.value),
                                vx::BlendingMode(host.valueAt(vx::kBlendingModeParam, 0).u.pd.value)});
    const vx::Control* driverSwitch = vx::findControlByField("enableLayerDriver");
    use.driverOn = host.valueAt(driverSwitch->index, 0).u.bd.value != 0;
    // No break here: when several entries give the switch, the last one names the origin.
    for (const vref::GivenSetting& g : given)
        if (g.field == driverSwitch->field.name) use.driverOnOrigin = g.origin;
    use.driverLayerGiven = !driverLayerFile.empty();
    use.driverLayerOrigin = "--driver-layer " + driverLayerFile;
    return vref::ineffectiveSettings(given, use);
}

// All warnings are printed before the throw, so a strict refusal still shows its reasons.
void reportIneffectiveSettings(const std::vector<std::string>& lines, bool strict, std::ostream& err) {
    for (const std::string& line : lines) err << "voxtera: warning: " << line << "\n";
    if (strict && !lines.empty()) throw BadInput(vref::kStrictRefusal);
}

}  // namespace vcli
