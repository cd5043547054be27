/*
 * Builds a short dialogue in the three configured voices and queues it on the speech engine, so
 * the current settings can be heard. Each text carries its own voice tags in front, so none relies
 * on what was spoken before it. A press acts as a toggle, decided by whether the engine still has
 * texts pending.
 */
#include "settings/test_phrase.h"

#include "text/cp1251.h"

namespace vocarta::settings {

namespace {

// Pitch 100, speed 50 and pause 0 give "\pit=100\.\Spd=50\.\pau=0\."; the tags are plain ASCII, so
// they join cp1251 text unchanged.
std::string voiceTags(int pitch, int speed, int pause) {
    return "\\pit=" + std::to_string(pitch) + "\\.\\Spd=" + std::to_string(speed) +
           "\\.\\pau=" + std::to_string(pause) + "\\.";
}

}  // namespace

std::vector<std::string> testPhraseTexts(const conversion::JobParameters& p) {
    const int P = p.paragraphPause;
    // Only the opening text has pause 0; the other four use the paragraph pause.
    const std::string narration0 = voiceTags(p.narrationPitch, p.narrationSpeed, 0);
    const std::string narration = voiceTags(p.narrationPitch, p.narrationSpeed, P);
    const std::string character = voiceTags(p.speechPitch, p.speechSpeed, P);
    const std::string author = voiceTags(p.authorPitch, p.authorSpeed, P);
    return {
        narration0 + text::cp(" По<сле того<, как бы<ли сде<ланы все необходи<мые измене<ния "
                              "решено< было прове<рить результа<т."),
        character + text::cp(" Ну и как? Вы удовлетворены полученным результатом?"),
        author + text::cp(" Сказал компьютер своим скрипучим голосом "),
        character + text::cp(" Если удовлетворены, то можете сохранить настройки."),
        narration + text::cp(" И после этого пользователю ничего не оставалось, как согласиться "
                             "с компьютером, потому что он знал, что с таким голосовым движком "
                             "лучшего результата добиться нельзя!"),
    };
}

TestPhrasePress pressTestPhrase(conversion::SpeechEngine& engine,
                                const conversion::JobParameters& p) {
    if (engine.engineCount() == 0) return TestPhrasePress::NoVoice;
    // Any pending text counts, so this must be tested before queuing, or a second press would add
    // five more texts.
    if (engine.pending() > 0) {
        engine.stop();
        conversion::discardErrors(engine);
        return TestPhrasePress::Stopped;
    }
    engine.setOutputToSpeaker();
    for (const auto& t : testPhraseTexts(p)) engine.speak(t);
    return TestPhrasePress::Queued;
}

}  // namespace vocarta::settings
