/*
 * Builds the list of settings as the user gave them, each pairing a field with the words a message
 * quotes. The look's entries come first, then those of the command line.
 */
#include "cli/typed_settings.h"

namespace vcli {

namespace {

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

}  // namespace

vshot::TypedSettings typedSettings(const vshot::Look& look, const std::string& lookFile,
                                   const std::vector<SetArgument>& sets, const std::string& driverLayerFile) {
    vshot::TypedSettings typed{givenByLook(look, lookFile), driverLayerFile};
    // A field set in both places keeps both entries, since nothing is merged or replaced.
    for (const vref::GivenSetting& g : givenBySets(sets)) typed.given.push_back(g);
    return typed;
}

}  // namespace vcli
