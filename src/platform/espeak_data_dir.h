#pragma once
// A private eSpeak data folder: espeak-ng-data/ whose entries link to the system's data,
// plus a voice variant of our own in voices/!v/. eSpeak reads variants only from its
// data folder, and the stock Russian voice cannot reach the highest pitches we need.
#include <string>

namespace vocarta::platform {

class EspeakDataDir {
  public:
    // `systemData` is the system's espeak-ng-data folder. On any failure path() is empty
    // and eSpeak runs on its system data alone.
    explicit EspeakDataDir(const std::string& systemData);
    ~EspeakDataDir();  // removes the folder (only links and our own file)
    EspeakDataDir(const EspeakDataDir&) = delete;
    EspeakDataDir& operator=(const EspeakDataDir&) = delete;

    const std::string& path() const { return m_path; }  // the folder holding espeak-ng-data

    // The Russian voice with the same timbre and a raised pitch base.
    static constexpr const char* kRaisedVariant = "vocarta-hi";

  private:
    std::string m_path;
};

}  // namespace vocarta::platform
