#pragma once
// A private eSpeak data folder: espeak-ng-data/ whose entries link to the system's data,
// plus voice variants of our own in voices/!v/. eSpeak reads variants only from its
// data folder, and the stock voices cannot reach every pitch we need: the standard
// voice tops out near 170 Hz, the male variants at 150-178 Hz, the female ones do not
// go below 115-155 Hz.
#include <string>

namespace vocarta::speech {

class EspeakDataDir {
  public:
    // `systemData` is the system's espeak-ng-data folder. On any failure path() is empty
    // and eSpeak runs on its system data alone.
    explicit EspeakDataDir(const std::string& systemData);
    ~EspeakDataDir();  // removes the folder (only links and our own file)
    EspeakDataDir(const EspeakDataDir&) = delete;
    EspeakDataDir& operator=(const EspeakDataDir&) = delete;

    const std::string& path() const { return m_path; }  // the folder holding espeak-ng-data

    // Removes the folders process `pid` made, once it has ended without removing them
    // itself (a speaking worker that was ended): the caller knows it is gone.
    static void removeFoldersOf(int pid);

    // The Russian voice with the same timbre and a raised pitch base.
    static constexpr const char* kRaisedVariant = "vocarta-hi";
    // eSpeak's variant `variant` ("m1", "f3"...; "lv" for the Latvian Russian voice, which
    // has none) with the same timbre and a pitch base and range that span 65-195 Hz.
    static std::string widePitchVariant(const std::string& variant) { return "vocarta-" + variant; }
    // The variants that get a wide-pitch copy.
    static const char* const* widePitchSources();

  private:
    std::string m_path;
};

}  // namespace vocarta::speech
