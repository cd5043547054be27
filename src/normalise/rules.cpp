/*
 * Answers questions about single Russian words: which noun and case a form belongs to, which cases
 * a preposition takes, what an abbreviation stands for, and whether a word looks like a surname,
 * title, month or town. The vocabulary is typed as literal tables, and the first lookup that needs
 * it makes tables() convert them to cp1251 and index them in one shared object, read-only from
 * then on. Callers pass words already run through lookupKey, the form the indexed keys have;
 * nounByName is the exception and converts its argument itself. Returned references and Noun
 * pointers lead into that static object.
 */
#include "normalise/rules.h"

#include <map>
#include <memory>
#include <sstream>

#include "text/cp1251.h"

namespace vocarta::normalise {
namespace {

// ---------------------------------------------------------------------------------------
// The tables. Forms in the case order nom gen dat acc ins pre.

struct NounRow {
    // Six blank-separated forms in the order of Case, because tables() stores the n-th word under
    // Case value n. Further words would be ignored; with fewer than six, the at() there throws
    // while the tables are being built.
    const char* singular;
    const char* plural;
    // Only 'f' and 'n' are tested for; any other letter counts as masculine.
    char gender;        // m f n
    const char* roles;  // y year, c century, h chapter, o ordinal before an ending, a animate,
                        // d a degree after a roman numeral ("IV степени")
};

// Forms should not repeat between rows: the index holds one noun per spelling, so a shared form
// would point to the later row while keeping the readings of both. A noun named in
// kNounAbbreviations has to be listed here.
constexpr NounRow kNouns[] = {
    // Years and centuries.
    {"год года году год годом году", "годы годов годам годы годами годах", 'm', "yo"},
    {"век века веку век веком веке", "века веков векам века веками веках", 'm', "co"},
    {"столетие столетия столетию столетие столетием столетии",
     "столетия столетий столетиям столетия столетиями столетиях", 'n', "co"},
    // Parts of a book or a play.
    {"глава главы главе главу главой главе", "главы глав главам главы главами главах", 'f', "h"},
    {"часть части части часть частью части", "части частей частям части частями частях", 'f', "h"},
    {"том тома тому том томом томе", "тома томов томам тома томами томах", 'm', "h"},
    {"книга книги книге книгу книгой книге", "книги книг книгам книги книгами книгах", 'f', "h"},
    {"акт акта акту акт актом акте", "акты актов актам акты актами актах", 'm', "h"},
    {"сцена сцены сцене сцену сценой сцене", "сцены сцен сценам сцены сценами сценах", 'f', "h"},
    {"действие действия действию действие действием действии",
     "действия действий действиям действия действиями действиях", 'n', "h"},
    {"явление явления явлению явление явлением явлении",
     "явления явлений явлениям явления явлениями явлениях", 'n', "h"},
    {"картина картины картине картину картиной картине",
     "картины картин картинам картины картинами картинах", 'f', "h"},
    {"песнь песни песни песнь песнью песни", "песни песен песням песни песнями песнях", 'f', "h"},
    {"отдел отдела отделу отдел отделом отделе", "отделы отделов отделам отделы отделами отделах",
     'm', "h"},
    {"раздел раздела разделу раздел разделом разделе",
     "разделы разделов разделам разделы разделами разделах", 'm', "h"},
    // Counted things.
    {"рубль рубля рублю рубль рублём рубле", "рубли рублей рублям рубли рублями рублях", 'm', ""},
    {"копейка копейки копейке копейку копейкой копейке",
     "копейки копеек копейкам копейки копейками копейках", 'f', ""},
    {"процент процента проценту процент процентом проценте",
     "проценты процентов процентам проценты процентами процентах", 'm', ""},
    {"номер номера номеру номер номером номере", "номера номеров номерам номера номерами номерах",
     'm', ""},
    {"страница страницы странице страницу страницей странице",
     "страницы страниц страницам страницы страницами страницах", 'f', ""},
    {"улица улицы улице улицу улицей улице", "улицы улиц улицам улицы улицами улицах", 'f', ""},
    {"тысяча тысячи тысяче тысячу тысячей тысяче", "тысячи тысяч тысячам тысячи тысячами тысячах",
     'f', ""},
    {"час часа часу час часом часе", "часы часов часам часы часами часах", 'm', ""},
    {"минута минуты минуте минуту минутой минуте", "минуты минут минутам минуты минутами минутах",
     'f', ""},
    {"секунда секунды секунде секунду секундой секунде",
     "секунды секунд секундам секунды секундами секундах", 'f', ""},
    {"неделя недели неделе неделю неделей неделе", "недели недель неделям недели неделями неделях",
     'f', ""},
    {"верста версты версте версту верстой версте", "версты верст верстам версты верстами верстах",
     'f', ""},
    {"штука штуки штуке штуку штукой штуке", "штуки штук штукам штуки штуками штуках", 'f', ""},
    {"вещь вещи вещи вещь вещью вещи", "вещи вещей вещам вещи вещами вещах", 'f', ""},
    {"душа души душе душу душой душе", "души душ душам души душами душах", 'f', ""},
    {"бутылка бутылки бутылке бутылку бутылкой бутылке",
     "бутылки бутылок бутылкам бутылки бутылками бутылках", 'f', ""},
    {"ночь ночи ночи ночь ночью ночи", "ночи ночей ночам ночи ночами ночах", 'f', ""},
    {"лошадь лошади лошади лошадь лошадью лошади",
     "лошади лошадей лошадям лошадей лошадьми лошадях", 'f', "a"},
    {"раз раза разу раз разом разе", "разы раз разам разы разами разах", 'm', ""},
    {"день дня дню день днём дне", "дни дней дням дни днями днях", 'm', ""},
    {"класс класса классу класс классом классе", "классы классов классам классы классами классах",
     'm', ""},
    {"человек человека человеку человека человеком человеке",
     "люди человек людям людей людьми людях", 'm', "a"},
    {"окно окна окну окно окном окне", "окна окон окнам окна окнами окнах", 'n', ""},
    {"место места месту место местом месте", "места мест местам места местами местах", 'n', ""},
    {"слово слова слову слово словом слове", "слова слов словам слова словами словах", 'n', ""},
    {"профессор профессора профессору профессора профессором профессоре",
     "профессора профессоров профессорам профессоров профессорами профессорах", 'm', "a"},
    {"господин господина господину господина господином господине",
     "господа господ господам господ господами господах", 'm', "a"},
    {"госпожа госпожи госпоже госпожу госпожой госпоже",
     "госпожи госпож госпожам госпож госпожами госпожах", 'f', "a"},
    {"город города городу город городом городе", "города городов городам города городами городах",
     'm', ""},
    {"степень степени степени степень степенью степени",
     "степени степеней степеням степени степенями степенях", 'f', "d"},
    {"лето лета лету лето летом лете", "лета лет летам лета летами летах", 'n', ""},
    {"дом дома дому дом домом доме", "дома домов домам дома домами домах", 'm', ""},
    // Measures and money written with a sign or a short unit.
    {"километр километра километру километр километром километре",
     "километры километров километрам километры километрами километрах", 'm', ""},
    {"метр метра метру метр метром метре", "метры метров метрам метры метрами метрах", 'm', ""},
    {"сантиметр сантиметра сантиметру сантиметр сантиметром сантиметре",
     "сантиметры сантиметров сантиметрам сантиметры сантиметрами сантиметрах", 'm', ""},
    {"миллиметр миллиметра миллиметру миллиметр миллиметром миллиметре",
     "миллиметры миллиметров миллиметрам миллиметры миллиметрами миллиметрах", 'm', ""},
    {"килограмм килограмма килограмму килограмм килограммом килограмме",
     "килограммы килограммов килограммам килограммы килограммами килограммах", 'm', ""},
    {"грамм грамма грамму грамм граммом грамме", "граммы граммов граммам граммы граммами граммах",
     'm', ""},
    {"литр литра литру литр литром литре", "литры литров литрам литры литрами литрах", 'm', ""},
    {"градус градуса градусу градус градусом градусе",
     "градусы градусов градусам градусы градусами градусах", 'm', ""},
    {"доллар доллара доллару доллар долларом долларе",
     "доллары долларов долларам доллары долларами долларах", 'm', ""},
    {"фунт фунта фунту фунт фунтом фунте", "фунты фунтов фунтам фунты фунтами фунтах", 'm', ""},
    {"параграф параграфа параграфу параграф параграфом параграфе",
     "параграфы параграфов параграфам параграфы параграфами параграфах", 'm', ""},
};

struct PrepositionRow {
    const char* words;
    // The order reaches the caller unchanged: "pa" makes prepositionCases return Pre, then Acc,
    // for "в", "во" and "на".
    const char* cases;  // n g d a i p, the likeliest first
};
constexpr PrepositionRow kPrepositions[] = {
    {"к ко", "d"},
    {"из изо от ото до без безо для около после кроме против среди вокруг возле у", "g"},
    {"о об обо при", "p"},
    {"между перед передо над надо", "i"},
    {"в во на", "pa"},
    {"с со", "gia"},
    {"за", "ai"},
    {"по", "dap"},
    {"под подо", "ia"},
    {"про через сквозь", "a"},
};

// Fixed abbreviations. A blank stands where blanks may stand; "t" marks a title (it comes
// before a name), "n" one that is something else after a number, "e" one that may end a
// sentence (its full stop is then kept), "a" one whose last word agrees with the next.
struct PhraseRow {
    const char* written;
    // Only the encoding is changed. Unlike `written`, this text is not folded, so its letter case
    // and any ё survive.
    const char* spoken;
    const char* flags;
};
constexpr PhraseRow kPhrases[] = {
    {"т. е.", "то есть", ""},
    {"т. д.", "так далее", "e"},
    {"т. п.", "тому подобное", "e"},
    {"т. к.", "так как", ""},
    {"т. н.", "так называемый", "a"},
    {"т. ч.", "том числе", ""},
    {"и др.", "и другие", "e"},
    {"и проч.", "и прочее", "e"},
    {"и пр.", "и прочее", "e"},
    {"н. э.", "нашей эры", "e"},
    {"см.", "смотри", "n"},
    {"г-н", "господин", "t"},
    {"г-на", "господина", "t"},
    {"г-ну", "господину", "t"},
    {"г-ном", "господином", "t"},
    {"г-не", "господине", "t"},
    {"г-да", "господа", "t"},
    {"г-жа", "госпожа", "t"},
    {"г-жи", "госпожи", "t"},
    {"г-же", "госпоже", "t"},
    {"г-жу", "госпожу", "t"},
    {"г-жой", "госпожой", "t"},
    {"т. наз.", "так называемый", "a"},
};

// Abbreviated nouns. Flags: p plural, l lower case only, # only after a number, t title,
// m money, % percent, - written without a dot, o with or without a dot, u a unit (said
// after its number), n only before a number ("д. 5").
struct NounAbbreviationRow {
    // Not unique: "г" stands here for год, господин and грамм. The rows therefore go into a list
    // in this order rather than into a map, and the flags are what tells them apart.
    const char* written;
    const char* noun;  // nominative singular of a noun in kNouns
    // '#' and 'n' look in opposite directions: the first wants a number before the abbreviation
    // ("5 км"), the second one after it ("д. 5").
    const char* flags;
};
constexpr NounAbbreviationRow kNounAbbreviations[] = {
    {"руб", "рубль", "m"},
    {"коп", "копейка", "m"},
    {"р", "рубль", "ml#"},
    {"к", "копейка", "ml#"},
    {"г", "год", "l#"},
    {"гг", "год", "pl#"},
    {"в", "век", "l#"},
    {"вв", "век", "pl#"},
    {"тыс", "тысяча", "l"},
    {"стр", "страница", ""},
    {"ул", "улица", "t"},
    {"проф", "профессор", "t"},
    {"г", "господин", "tl"},
    {"гг", "господин", "ptl"},
    {"%", "процент", "%-"},
    {"№", "номер", "-"},
    {"№№", "номер", "p-"},
    // Units after a number ("5 км", "10 кг.", "3 ч."), with or without their dot. "г" is a
    // year before a dot when the number is one (above 99), grams otherwise.
    {"км", "километр", "ol#u"},
    {"м", "метр", "ol#u"},
    {"см", "сантиметр", "ol#u"},
    {"мм", "миллиметр", "ol#u"},
    {"кг", "килограмм", "ol#u"},
    {"г", "грамм", "ol#u"},
    {"гр", "грамм", "ol#u"},
    {"л", "литр", "ol#u"},
    {"ч", "час", "ol#u"},
    {"мин", "минута", "ol#u"},
    {"сек", "секунда", "ol#u"},
    {"°", "градус", "-u"},
    {"$", "доллар", "m-"},
    {"д", "дом", "ln"},
};

// Names that take an ordinal: nominative, the stem of the other cases, declension
// c (Пётр Петра), j (Николай Николая), i (Григорий Григория), a (Анна Анны),
// g (Ольга Ольги), y (Мария Марии).
struct NameRow {
    const char* nominative;
    // Typed separately because it can't be cut from the nominative: Павел has "Павл", Лев has
    // "Льв", and Николай loses its last letter so that "Никола" + "я" gives the genitive.
    const char* stem;
    // Selects the row of kNameEndings and also the gender: a, g and y are feminine, the rest
    // masculine. A letter without a row there would leave the name with its nominative alone.
    char declension;
};
constexpr NameRow kNames[] = {
    {"Пётр", "Петр", 'c'},
    {"Павел", "Павл", 'c'},
    {"Александр", "Александр", 'c'},
    {"Николай", "Никола", 'j'},
    {"Иван", "Иван", 'c'},
    {"Иоанн", "Иоанн", 'c'},
    {"Василий", "Васили", 'i'},
    {"Фёдор", "Фёдор", 'c'},
    {"Борис", "Борис", 'c'},
    {"Михаил", "Михаил", 'c'},
    {"Алексей", "Алексе", 'j'},
    {"Лев", "Льв", 'c'},
    {"Людовик", "Людовик", 'c'},
    {"Карл", "Карл", 'c'},
    {"Генрих", "Генрих", 'c'},
    {"Фридрих", "Фридрих", 'c'},
    {"Вильгельм", "Вильгельм", 'c'},
    {"Георг", "Георг", 'c'},
    {"Эдуард", "Эдуард", 'c'},
    {"Ричард", "Ричард", 'c'},
    {"Франциск", "Франциск", 'c'},
    {"Филипп", "Филипп", 'c'},
    {"Густав", "Густав", 'c'},
    {"Наполеон", "Наполеон", 'c'},
    {"Григорий", "Григори", 'i'},
    {"Климент", "Климент", 'c'},
    {"Пий", "Пи", 'j'},
    {"Иннокентий", "Иннокенти", 'i'},
    {"Бонифаций", "Бонифаци", 'i'},
    {"Сикст", "Сикст", 'c'},
    {"Яков", "Яков", 'c'},
    {"Олаф", "Олаф", 'c'},
    {"Владимир", "Владимир", 'c'},
    {"Ярослав", "Ярослав", 'c'},
    {"Святослав", "Святослав", 'c'},
    {"Дмитрий", "Дмитри", 'i'},
    {"Константин", "Константин", 'c'},
    {"Андрей", "Андре", 'j'},
    {"Юрий", "Юри", 'i'},
    {"Иосиф", "Иосиф", 'c'},
    {"Франц", "Франц", 'c'},
    {"Фердинанд", "Фердинанд", 'c'},
    {"Рудольф", "Рудольф", 'c'},
    {"Леопольд", "Леопольд", 'c'},
    {"Оттон", "Оттон", 'c'},
    {"Екатерина", "Екатерин", 'a'},
    {"Анна", "Анн", 'a'},
    {"Елизавета", "Елизавет", 'a'},
    {"Мария", "Мари", 'y'},
    {"Виктория", "Виктори", 'y'},
    {"Изабелла", "Изабелл", 'a'},
    {"Ольга", "Ольг", 'g'},
    {"Елена", "Елен", 'a'},
};
// Endings after the stem: gen dat acc ins pre (the nominative is the name itself).
constexpr std::pair<char, const char*> kNameEndings[] = {
    {'c', "а у а ом е"}, {'j', "я ю я ем е"}, {'i', "я ю я ем и"},
    {'a', "ы е у ой е"}, {'g', "и е у ой е"}, {'y', "и и ю ей и"},
};

// Surname endings that show a case: ending, case letter (masculine titles, then feminine).
constexpr std::pair<const char*, char> kSurnameEndingsMasc[] = {
    {"ова", 'g'},  {"ева", 'g'},  {"ина", 'g'},  {"ына", 'g'},  {"ского", 'g'},
    {"ову", 'd'},  {"еву", 'd'},  {"ину", 'd'},  {"ыну", 'd'},  {"скому", 'd'},
    {"овым", 'i'}, {"евым", 'i'}, {"иным", 'i'}, {"ыным", 'i'}, {"ским", 'i'},
    {"ове", 'p'},  {"еве", 'p'},  {"ине", 'p'},  {"ыне", 'p'},  {"ском", 'p'},
};
// One feminine form in "-ой" serves the genitive, dative, instrumental and prepositional; the
// table settles on the genitive for it. The nominative in "-ова" is left out on purpose of the
// lookup: a key that matches nothing is reported as Nom.
constexpr std::pair<const char*, char> kSurnameEndingsFem[] = {
    {"ову", 'a'},  {"еву", 'a'},  {"ину", 'a'},  {"скую", 'a'},
    {"овой", 'g'}, {"евой", 'g'}, {"иной", 'g'}, {"ской", 'g'},
};

// Endings of surnames in any case, for names the stress dictionary wrote in lower case.
constexpr const char* kSurnameEndings =
    "ов ова ову овым ове ев ева еву евым еве ин ина ину иным ине ын ына ыну ыным "
    "ский ского скому ским ском ская ской скую цкий цкого цкому цким цком";

// Stems of ranks and callings that "г." and "гг." stand before.
constexpr const char* kTitleStems =
    "редактор председател следовател доктор профессор директор учител министр губернатор "
    "полковник генерал капитан офицер судь прокурор адвокат присяжн заседател читател автор "
    "издател граф барон княз";

// Genitives only, as in a date ("5 мая"); isMonthGenitive compares whole words with this list,
// while isMonth works from stems of its own.
constexpr const char* kMonths =
    "января февраля марта апреля мая июня июля августа сентября октября ноября декабря";
// Matched as whole words, so a case form is known only if it is written out here. Spelling with е
// is enough ("орел"), since lookupKey turns ё into е on both sides.
constexpr const char* kCities =
    "москва москвы москве москву москвой петербург петербурга петербурге киев киева киеве "
    "одесса одессы одессе казань казани тула тулы туле харьков харькова харькове "
    "рига риги риге варшава варшавы варшаве вильна вильны вильне тверь твери "
    "пермь перми рязань рязани кострома костромы костроме ярославль ярославля ярославле "
    "орел орла орле калуга калуги калуге вятка вятки вятке пенза пензы пензе "
    "тифлис тифлиса тифлисе париж парижа париже берлин берлина берлине лондон лондона лондоне "
    "вена вены вене рим рима риме";
// Endings of town names ("Смоленск", "Оренбурга", "Севастополе", "Ставрополь").
constexpr const char* kCityEndings =
    "ск ска ске ском бург бурга бурге бургом град града граде градом поль поля поле полем";

// ---------------------------------------------------------------------------------------

Case caseOf(char letter) {
    // The nominative has no branch of its own: 'n', like any letter not listed, ends in the
    // default.
    switch (letter) {
        case 'g':
            return Case::Gen;
        case 'd':
            return Case::Dat;
        case 'a':
            return Case::Acc;
        case 'i':
            return Case::Ins;
        case 'p':
            return Case::Pre;
        default:
            return Case::Nom;
    }
}

// Converts first and splits afterwards, so the words come out as cp1251 keys ready to be compared
// with a caller's key. Runs of blanks produce no empty words, which is why an empty ending can't
// be expressed in these lists.
std::vector<std::string> words(std::string_view utf8) {
    std::istringstream in{text::cp(utf8)};
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(lookupKey(w));
    return out;
}

// An empty flag string is valid and has no flag; a null pointer is not allowed.
bool has(const char* flags, char f) {
    return std::string_view(flags).find(f) != std::string_view::npos;
}

struct Tables {
    // Owns the nouns. They are held by pointer so that their addresses stay put while this vector
    // grows and when the finished object leaves the lambda; nounForms, nounByName and
    // nounAbbreviations all keep raw pointers to them.
    std::vector<std::unique_ptr<Noun>> nouns;
    // The transparent comparator std::less<> lets find() take a string_view without building a
    // temporary string for each lookup.
    std::map<std::string, NounForm, std::less<>> nounForms;
    std::map<std::string, const Noun*, std::less<>> nounByName;
    std::map<std::string, std::vector<Case>, std::less<>> prepositions;
    std::vector<PhraseAbbreviation> phrases;
    std::vector<NounAbbreviation> nounAbbreviations;
    std::map<std::string, NameForm, std::less<>> names;
    // Pairs of ending and case, searched from the front by surnameCase.
    std::vector<std::pair<std::string, Case>> surnameMasc, surnameFem;
    std::vector<std::string> months, cities, cityEndings, surnameEndings, titleStems;
};

const Tables& tables() {
    // Built once, on the first call, and the language makes concurrent first calls wait for the
    // result. If the lambda throws, nothing is kept and the next call starts again. Nothing inside
    // may call tables(), directly or through a lookup function, because re-entering the
    // initialiser is undefined behaviour.
    static const Tables t = [] {
        Tables built;
        for (const auto& r : kNouns) {
            auto n = std::make_unique<Noun>();
            auto sg = words(r.singular), pl = words(r.plural);
            for (int c = 0; c < kCaseCount; ++c) {
                n->forms[0][c] = sg.at(static_cast<std::size_t>(c));
                n->forms[1][c] = pl.at(static_cast<std::size_t>(c));
            }
            // The plural is never stored as a gender; number is the first index of `forms`, 0 for
            // singular and 1 for plural.
            n->gender = r.gender == 'f' ? Form::Fem : r.gender == 'n' ? Form::Neut : Form::Masc;
            n->animate = has(r.roles, 'a');
            n->year = has(r.roles, 'y');
            n->century = has(r.roles, 'c');
            n->chapter = has(r.roles, 'h');
            n->ordinalBefore = has(r.roles, 'o');
            n->degree = has(r.roles, 'd');
            const Noun* p = n.get();
            // Inverts the paradigm, from form to the slots it can fill. "части" collects five
            // readings in this order: singular Gen, Dat and Pre, then plural Nom and Acc.
            for (int number = 0; number < 2; ++number)
                for (int c = 0; c < kCaseCount; ++c) {
                    NounForm& f = built.nounForms[n->forms[number][c]];
                    f.noun = p;
                    std::pair<Case, bool> reading{static_cast<Case>(c), number == 1};
                    // Within one noun each pair of case and number comes up once, so this test
                    // matters only if another row has the same spelling in the same slot.
                    bool seen = false;
                    for (auto& x : f.readings) seen = seen || x == reading;
                    if (!seen) f.readings.push_back(reading);
                }
            built.nounByName[n->forms[0][0]] = p;
            built.nouns.push_back(std::move(n));
        }
        for (const auto& r : kPrepositions) {
            std::vector<Case> cases;
            for (const char* c = r.cases; *c; ++c) cases.push_back(caseOf(*c));
            for (const auto& w : words(r.words)) built.prepositions[w] = cases;
        }
        for (const auto& r : kPhrases) {
            PhraseAbbreviation a;
            std::string w = text::cp(r.written);
            std::string word;
            // Ends the word gathered so far. The empty check matters where two separators meet, as
            // in ". ", which would otherwise leave an empty token between them.
            auto flush = [&] {
                if (!word.empty()) a.tokens.push_back(lookupKey(word));
                word.clear();
            };
            // Separators become tokens of their own, so a pattern records where stops, hyphens and
            // blanks stand: "т. е." gives "т", ".", " ", "е", "." and "г-на" gives "г", "-", "на".
            for (char ch : w) {
                if (ch == '.' || ch == '-' || ch == ' ') {
                    flush();
                    a.tokens.emplace_back(1, ch);
                } else {
                    word += ch;
                }
            }
            // Needed for patterns that don't end in a separator: without it "г-на" would lose its
            // "на".
            flush();
            a.spoken = text::cp(r.spoken);
            a.title = has(r.flags, 't');
            a.notAfterNumber = has(r.flags, 'n');
            a.endsSentence = has(r.flags, 'e');
            a.agrees = has(r.flags, 'a');
            built.phrases.push_back(std::move(a));
        }
        for (const auto& r : kNounAbbreviations) {
            NounAbbreviation a;
            // The key is folded, so the letter case of the written form is lost here; lowerOnly
            // carries that condition to the caller instead.
            a.key = lookupKey(text::cp(r.written));
            // Reads the half-built map directly because nounByName() would call tables() again.
            // The nouns must therefore be loaded before this loop, and at() throws if a row names
            // a noun that kNouns lacks.
            a.noun = built.nounByName.at(lookupKey(text::cp(r.noun)));
            a.plural = has(r.flags, 'p');
            a.lowerOnly = has(r.flags, 'l');
            a.needsNumber = has(r.flags, '#');
            a.title = has(r.flags, 't');
            // 1 is money, 2 is percent and 0 is anything else; 'm' is tested first and would win
            // if a row had both flags.
            a.kind = has(r.flags, 'm') ? 1 : has(r.flags, '%') ? 2 : 0;
            // The two dot fields work together: "км" has dot and dotOptional both set, "руб" has
            // dot alone, and "№" has neither.
            a.dot = !has(r.flags, '-');
            a.dotOptional = has(r.flags, 'o');
            a.unit = has(r.flags, 'u');
            a.beforeNumber = has(r.flags, 'n');
            built.nounAbbreviations.push_back(a);
        }
        for (const auto& r : kNames) {
            std::string stem = text::cp(r.stem);
            Form g = (r.declension == 'a' || r.declension == 'g' || r.declension == 'y')
                         ? Form::Fem
                         : Form::Masc;
            // Plain assignment, so a nominative replaces an oblique form of an earlier name that
            // happens to be spelled the same.
            built.names[lookupKey(text::cp(r.nominative))] = {true, Case::Nom, g};
            for (const auto& [d, endings] : kNameEndings) {
                if (d != r.declension) continue;
                std::istringstream in{text::cp(endings)};
                // Starts at 1, the value of Gen, since the endings leave out the nominative.
                int c = 1;
                for (std::string e; in >> e; ++c) {
                    std::string key = lookupKey(stem + e);
                    // The first case to claim a spelling keeps it. Пётр has "а" for both genitive
                    // and accusative, so "Петра" is stored as Gen and the accusative is skipped;
                    // likewise "Анне" is Dat and not Pre.
                    if (!built.names.count(key)) built.names[key] = {true, static_cast<Case>(c), g};
                }
            }
        }
        // These endings pass through text::cp alone, not lookupKey, so they have to be typed in
        // the folded form, in lower case and without ё, to match a key.
        for (const auto& [e, c] : kSurnameEndingsMasc)
            built.surnameMasc.emplace_back(text::cp(e), caseOf(c));
        for (const auto& [e, c] : kSurnameEndingsFem)
            built.surnameFem.emplace_back(text::cp(e), caseOf(c));
        built.months = words(kMonths);
        built.surnameEndings = words(kSurnameEndings);
        built.titleStems = words(kTitleStems);
        built.cities = words(kCities);
        built.cityEndings = words(kCityEndings);
        return built;
    }();
    return t;
}

// The word must be strictly longer than the ending, so a bare "ова" doesn't match itself. The size
// test comes first because the subtraction would wrap around for a shorter word.
bool endsWith(std::string_view s, std::string_view e) {
    return s.size() > e.size() && s.substr(s.size() - e.size()) == e;
}

}  // namespace

// The common form for comparisons: each character is folded, ё becomes е and '<' is dropped.
// "рублём" and "рублем" thus share one key. Dropping characters can make the key shorter than the
// word, so positions in it don't carry over to the original text.
std::string lookupKey(std::string_view w) {
    // cp1251 has one byte per letter, so the first byte of each converted string is the whole
    // letter.
    static const char yo = text::cp("ё")[0], ye = text::cp("е")[0];
    std::string out;
    out.reserve(w.size());
    for (char c : w) {
        if (c == '<') continue;
        char f = text::fold(c);
        // Compares the folded character, so lower-case ё is the only variant that has to be
        // tested.
        out += f == yo ? ye : f;
    }
    return out;
}

// Returns a copy of the entry, or a default NounForm for an unknown word. The noun pointer inside
// the copy still refers to the shared tables, so it must not be deleted.
NounForm findNoun(std::string_view key) {
    const auto& m = tables().nounForms;
    auto it = m.find(key);
    return it == m.end() ? NounForm{} : it->second;
}

// Finds nouns by nominative singular only: "рубль" is found, "рубля" gives null. The argument is
// source-encoded text like the tables, not a key.
const Noun* nounByName(std::string_view nominativeUtf8) {
    const auto& m = tables().nounByName;
    auto it = m.find(lookupKey(text::cp(nominativeUtf8)));
    return it == m.end() ? nullptr : it->second;
}

// An unknown word yields an empty list, so callers must check before taking the first case.
const std::vector<Case>& prepositionCases(std::string_view key) {
    // Static so that the reference returned for an unknown word stays valid after the call.
    static const std::vector<Case> none;
    const auto& m = tables().prepositions;
    auto it = m.find(key);
    return it == m.end() ? none : it->second;
}

const std::vector<PhraseAbbreviation>& phraseAbbreviations() {
    return tables().phrases;
}

const std::vector<NounAbbreviation>& nounAbbreviations() {
    return tables().nounAbbreviations;
}

// Where one spelling serves several cases, only the first is reported, as settled when the table
// was built; "Петра" therefore comes back as Gen even where the sentence has an accusative.
NameForm findName(std::string_view key) {
    const auto& m = tables().names;
    auto it = m.find(key);
    return it == m.end() ? NameForm{} : it->second;
}

// The title's gender decides how an ending is read: a key in "-ова" is Gen after a masculine title
// but Nom after a feminine one, whose list lacks that ending. Forms other than Fem use the
// masculine list.
Case surnameCase(std::string_view key, Form titleGender) {
    const auto& list = titleGender == Form::Fem ? tables().surnameFem : tables().surnameMasc;
    for (const auto& [e, c] : list)
        if (endsWith(key, e)) return c;
    // Also the answer when no ending matched, so Nom doesn't prove that the surname is in the
    // nominative.
    return Case::Nom;
}

// At least two letters must precede the ending: "ов" needs a key of four letters or more. The
// sizes count letters because the keys are cp1251.
bool looksLikeSurname(std::string_view key) {
    for (const auto& e : tables().surnameEndings)
        if (key.size() >= e.size() + 2 && endsWith(key, e)) return true;
    return false;
}

// A prefix test, so one stem covers the case forms and derived words: "граф" accepts "графа" and
// "графиня". For a key shorter than the stem, substr returns the whole key and the comparison
// fails.
bool isTitleWord(std::string_view key) {
    for (const auto& s : tables().titleStems)
        if (key.substr(0, s.size()) == s) return true;
    return false;
}

bool isMonthGenitive(std::string_view key) {
    for (const auto& m : tables().months)
        if (m == key) return true;
    return false;
}

// Tries the listed names first, then the typical endings, which need at least three letters before
// them: "минск" passes with "ск", while "риск" is one letter too short. Shorter names can be
// recognised only through the list.
bool isCity(std::string_view key) {
    for (const auto& m : tables().cities)
        if (m == key) return true;
    for (const auto& e : tables().cityEndings)
        if (key.size() >= e.size() + 3 && endsWith(key, e)) return true;
    return false;
}

// Splits the key into a month stem and an ending from one shared list: "января" is "январ" + "я",
// and "январём" arrives as "январем" and matches "ем". Stem and ending are not checked against
// each other, so the list mixes soft endings with those of "марта" and "августом".
bool isMonth(std::string_view key) {
    static const std::vector<std::string> stems =
        words("январ феврал март апрел ма июн июл август сентябр октябр ноябр декабр");
    for (const auto& st : stems) {
        if (key.size() <= st.size() || key.compare(0, st.size(), st) != 0) continue;
        std::string_view rest = key.substr(st.size());
        // Static, so the list is built only once, when a stem first matches, although it is
        // declared inside the loop.
        static const std::vector<std::string> endings = words("ь й я ю е ем а у ом");
        for (const auto& e : endings)
            if (rest == e) return true;
    }
    return false;
}

}  // namespace vocarta::normalise
