// Names are built from per-federation pools: a fixed list of common surnames
// (some with code page 437 accents) or one composed of syllables and a
// typical ending, so that even ten million players are mostly distinct. Each
// record draws from two random streams: one for its name (and sex), one for
// everything else, so a duplicate can copy the exact name of an earlier
// record by regenerating that record's name stream.
//
// Byte strings with accents are split ("Schr\x94" "der") where the next
// letter would otherwise extend the hexadecimal escape.
#include "tools/sample_players.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tabrin::tools {
namespace {

// A xorshift64* generator. Each draw advances the state, so adding, dropping or reordering a draw
// changes what later draws on the same stream return, and with them the table a given seed
// produces.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(Mix(seed)) {
    // Shifts and exclusive-ors turn a zero state into zero again, so the stream would return 0 for
    // ever. Mix is one-to-one, so just one seed lands here.
    if (state_ == 0) state_ = 0x9E3779B97F4A7C15ull;
  }
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // Uniform in [0, bound).
  uint32_t Below(uint32_t bound) {
    // Keeps the high 64 bits of the 128-bit product, which scales the draw to the bound without a
    // division: a draw of 2^63 with bound 1000 gives 500. The result stays below the bound, except
    // that bound 0 gives 0.
    return static_cast<uint32_t>((static_cast<unsigned __int128>(Next()) * bound) >> 64);
  }
  // True with probability per_mille / 1000.
  bool Chance(uint32_t per_mille) { return Below(1000) < per_mille; }

  // Each step can be undone, so different inputs give different outputs. Callers seed streams with
  // consecutive numbers (a mixed seed plus the index), and this scrambling keeps neighbouring
  // players from getting similar draws.
  static uint64_t Mix(uint64_t z) {  // splitmix64 finaliser
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

using List = std::vector<std::string_view>;

// What one group of federations draws its names from. The pools below are filled by position, so
// swapping two members of the same type would compile and silently change the names. The surname
// list and both given-name lists must have entries; the syllables may be empty, and then the
// endings are not read. The views point at string literals, which last as long as the program.
struct NamePool {
  List surnames;
  List syllables;  // composed surnames: one or two of these ...
  List endings;    // ... and one of these
  List male;
  List female;
  // Also raises the share of surnames put in capitals, from 15 to 60 in a thousand.
  bool double_surname = false;  // "Garcia Perez, Jose"
  bool initial_only = false;    // "Sharma, R."
  bool female_a = false;        // "Ivanov" -> "Ivanova"
  bool compound_given = false;  // "Xiang" + "zhi"
};

// Two endings, "ov" and "in", are listed twice on purpose of weight: an entry is picked uniformly,
// so each of them comes up in 2 of 10 composed surnames and the others in 1 of 10.
const NamePool kSlavicEast = {
    {"Ivanov",  "Petrov",    "Smirnov",    "Kuznetsov",  "Popov",     "Sokolov",
     "Morozov", "Volkov",    "Lebedev",    "Novikov",    "Kozlov",    "Egorov",
     "Pavlov",  "Semenov",   "Golubev",    "Vinogradov", "Bogdanov",  "Vorobiev",
     "Fedorov", "Mikhailov", "Shevchenko", "Kovalenko",  "Bondarenko"},
    {"Kar", "Bel", "Mar", "Tai", "Gor", "Sve",  "Dol",  "Kram", "Bor", "Lar", "Rus", "Zak",
     "Pol", "Vor", "Tim", "Nik", "Ser", "Shir", "Gris", "Mak",  "Kor", "Dub", "Zai", "Yak"},
    {"ov", "ev", "in", "enko", "sky", "ovich", "ich", "uk", "ov", "in"},
    {"Sergey", "Alexander", "Vladimir", "Dmitry", "Evgeny", "Alexei", "Igor", "Nikolai", "Pavel",
     "Andrei", "Mikhail", "Yuri", "Oleg", "Viktor", "Boris", "Konstantin"},
    {"Alexandra", "Tatiana", "Natalia", "Ekaterina", "Irina", "Olga", "Svetlana", "Elena"},
    false,
    false,
    true,
    false};

const NamePool kSpanish = {
    {"Garcia",
     "Fernandez",
     "Gonzalez",
     "Rodriguez",
     "Lopez",
     "Martinez",
     "Sanchez",
     "Perez",
     "Gomez",
     "Castro",
     "Vega",
     "Morales",
     "Ortega",
     "Delgado",
     "Herrera",
     "Romero",
     "Torres",
     "Ramirez",
     "Flores",
     "Diaz",
     "Alvarez",
     "Ruiz",
     "Jimenez",
     "Moreno",
     "Navarro",
     "Medina",
     "Mu\xA4oz",
     "N\xA3\xA4"
     "ez",
     "Pe\xA4"
     "a",
     "Ib\xA0\xA4"
     "ez",
     "P\x82rez",
     "Garc\xA1"
     "a",
     "S\xA0nchez",
     "G\xA2mez",
     "Espa\xA4"
     "a",
     "Ca\xA4"
     "as",
     "Bola\xA4os",
     "Mart\xA1nez"},
    {"Bar", "Cal",  "Esc", "Fig", "Gal", "Lar", "Men", "Mir", "Nav", "Ol",
     "Pal", "Quin", "Riv", "Sal", "Ter", "Val", "Zam", "Ag",  "Bus", "Cer"},
    {"ero", "ado", "ez", "ana", "illo", "edo", "uela", "ares", "ino", "ona"},
    {"Jose", "Juan", "Luis", "Carlos", "Miguel", "Pedro", "Jorge", "Manuel", "Francisco", "Javier",
     "Antonio", "Raul", "Jos\x82", "Jes\xA3s", "Ra\xA3l", "Germ\xA0n", "Ram\xA2n"},
    {"Maria", "Ana", "Lucia", "Carmen", "Laura", "Elena", "Isabel",
     "Mar\xA1"
     "a",
     "Bego\xA4"
     "a",
     "In\x82s"},
    true,
    false,
    false,
    false};

const NamePool kGerman = {
    {"Schmidt",
     "Schneider",
     "Fischer",
     "Weber",
     "Meyer",
     "Wagner",
     "Becker",
     "Schulz",
     "Hoffmann",
     "Koch",
     "Richter",
     "Klein",
     "Wolf",
     "Neumann",
     "Schwarz",
     "Braun",
     "Zimmermann",
     "Hartmann",
     "Lange",
     "Werner",
     "M\x81ller",
     "Schr\x94"
     "der",
     "K\x94hler",
     "Kr\x81ger",
     "J\x84ger",
     "Sch\x84"
     "fer",
     "B\x94hm",
     "W\x94lfl"},
    {"Alt", "Berg", "Hol", "Lin", "Rein", "Stein", "Wald", "Eich", "Hahn", "Brand", "Fels", "Ober",
     "Gross", "Kirch"},
    {"mann", "er", "hardt", "hof", "inger", "bauer", "mayer", "huber", "ke", "stetter"},
    {"Klaus", "Stefan", "Thomas", "Michael", "Wolfgang", "Peter", "Andreas", "Frank", "Uwe",
     "J\x81rgen", "J\x94rg", "Dieter", "Rainer"},
    {"Elisabeth", "Petra", "Sabine", "Jutta", "Monika", "B\x84rbel", "Ursula"},
    false,
    false,
    false,
    false};

const NamePool kHungarian = {
    {"Nagy", "Kiss", "Varga", "Farkas", "Balogh", "Papp", "Takacs", "Juhasz", "Lakatos", "Meszaros",
     "Olah", "Simon", "Racz", "Szab\xA2", "T\xA2th",
     "Kov\xA0"
     "cs",
     "Horv\xA0th", "Moln\xA0r", "N\x82meth"},
    {"Al", "Ber", "Csa", "Fo", "Ha", "Ke", "Lu", "Ma", "Por", "Sza", "Ve", "Zo"},
    {"nyi", "falvi", "di", "si", "gh", "ri", "thy", "kai"},
    {"Zoltan", "Peter", "Laszlo", "Gabor", "Istvan", "Tamas", "Attila", "P\x82ter", "L\xA0szl\xA2",
     "Zolt\xA0n"},
    {"Judit", "Zsuzsa", "Ildiko", "Anna", "Ildik\xA2",
     "Zs\xA2"
     "fia"},
    false,
    false,
    false,
    false};

const NamePool kFrench = {
    {"Martin",   "Bernard", "Dubois",     "Thomas",  "Robert",   "Richard",    "Petit",
     "Durand",   "Leroy",   "Moreau",     "Simon",   "Laurent",  "Michel",     "Garnier",
     "Rousseau", "Girard",  "Lef\x8Avre", "L\x82vy", "H\x82non", "Lema\x8Ctre"},
    {"Beau", "Bon", "Cha", "Dela", "Fon", "Gau", "Mar", "Mon", "Ro", "Val"},
    {"champ", "court", "mont", "ville", "lin", "det", "ras", "bert"},
    {"Jean", "Pierre", "Michel", "Philippe", "Alain", "Eric", "Olivier", "Laurent", "Fran\x87ois",
     "J\x82r\x93me", "Andr\x82"},
    {"Sophie", "Claire", "Marie", "H\x82l\x8Ane", "C\x82line", "Nathalie"},
    false,
    false,
    false,
    false};

const NamePool kDutch = {
    {"van der Berg", "de Vries",     "van Dijk", "de Jong", "van den Broek", "van Leeuwen",
     "de Boer",      "van der Wiel", "van Wely", "Jansen",  "Bakker",        "Visser",
     "Smit",         "Meijer",       "Mulder",   "Bos",     "Vos",           "Peters",
     "Hendriks",     "de Graaf",     "ter Horst"},
    {"Hol", "Kamp", "Wester", "Oost", "Bruin", "Dam", "Hoog", "Zee"},
    {"man", "ink", "stra", "huis", "veld", "ema", "inga", "sma"},
    {"Jan", "Pieter", "Johan", "Willem", "Henk", "Erik", "Joost", "Loek", "Jeroen"},
    {"Anna", "Femke", "Marieke", "Sanne"},
    false,
    false,
    false,
    false};

const NamePool kNordic = {
    {"Andersson",
     "Johansson",
     "Karlsson",
     "Nilsson",
     "Eriksson",
     "Larsson",
     "Olsson",
     "Persson",
     "Hansen",
     "Johansen",
     "Olsen",
     "Nielsen",
     "Jensen",
     "Virtanen",
     "Korhonen",
     "\x8F"
     "kesson",
     "Bj\x94rk",
     "L\x94"
     "fgren",
     "Str\x94m",
     "S\x94"
     "derberg"},
    {"Berg", "Lind", "Sand", "Holm", "Dahl", "Lund", "Ek", "Sjo", "Hag", "Ny"},
    {"qvist", "gren", "strom", "berg", "man", "lund", "sen", "str\x94m"},
    {"Lars", "Anders", "Erik", "Magnus", "Nils", "Ola", "Jonny", "Bj\x94rn", "J\x94rgen"},
    {"Pia", "Eva", "Ingrid", "Karin"},
    false,
    false,
    false,
    false};

const NamePool kEnglish = {
    {"Smith",    "Jones",   "Williams", "Brown",    "Taylor",  "Davies",   "Wilson",   "Evans",
     "Thomas",   "Johnson", "Roberts",  "Walker",   "Wright",  "Robinson", "Thompson", "White",
     "Hughes",   "Edwards", "Green",    "Hall",     "Wood",    "Harris",   "Clarke",   "Jackson",
     "Turner",   "Hill",    "Moore",    "Cooper",   "Ward",    "Morris",   "King",     "Baker",
     "Campbell", "Murphy",  "O'Brien",  "McDonald", "MacLeod", "O'Neill"},
    {"Ash", "Brad", "Chal", "Dun", "Fair", "Hart", "Kings", "Lang", "Mil", "North", "Pem", "Ross",
     "Thorn", "West", "Whit", "Wor"},
    {"ford", "ley", "ton", "wood", "field", "well", "by", "ham", "worth", "ridge"},
    {"John", "David", "Michael", "James", "Robert", "William", "Richard", "Paul", "Mark", "Nigel",
     "Stuart", "Daniel", "Christopher", "Jonathan"},
    {"Sarah", "Susan", "Jessica", "Emma", "Jennifer", "Rachel"},
    false,
    false,
    false,
    false};

const NamePool kIndian = {
    {"Sharma", "Kumar", "Reddy", "Iyer", "Nair", "Rao", "Gupta", "Das", "Patel", "Singh", "Ganguly",
     "Menon", "Krishnan", "Narayanan", "Sethuraman", "Chakraborty", "Pillai"},
    {"Sasi", "Hari", "Rama", "Venka", "Shan", "Srini", "Bala", "Sub", "Raghu", "Muthu"},
    {"kiran", "krishna", "nathan", "raman", "murthy", "vasan", "swamy", "deep"},
    {"Ravi", "Arun", "Suresh", "Pentala", "Krishnan", "Dronavalli", "Vishal", "Abhijit", "Sandipan",
     "Dibyendu", "Prakash"},
    {"Tania", "Humpy", "Swati", "Mary Ann", "Eesha", "Padmini"},
    false,
    true,
    false,
    false};

// With no syllables, each surname comes from the list. The given names are short because 60 % of
// them get a second one joined on.
const NamePool kChinese = {
    {"Wang", "Li",  "Zhang", "Liu", "Chen",   "Yang", "Huang", "Zhao", "Wu",    "Zhou", "Xu", "Sun",
     "Ma",   "Zhu", "Hu",    "Guo", "Nguyen", "Tran", "Le",    "Pham", "Hoang", "Bu",   "Ni", "Ye"},
    {},
    {},
    {"Yue", "Hao", "Jun", "Chao", "Lei", "Hua", "Yifan", "Xiangzhi", "Zhong", "Anh", "Minh", "Hung",
     "Wenjun", "Qiang", "Bo", "Jie"},
    {"Yifan", "Ruofan", "Wenjun", "Xue", "Shen", "Thi Mai", "Thanh Trang", "Lan"},
    false,
    false,
    false,
    true};

const NamePool kCentralEurope = {
    {"Nowak", "Kowalski", "Wisniewski", "Novak", "Svoboda", "Dvorak", "Jovanovic", "Petrovic",
     "Nikolic", "Markovic", "Popescu", "Ionescu", "Georgiev", "Dimitrov", "Horvat", "Kovacevic",
     "Babic", "Kozak"},
    {"Kow", "Wis", "Jan", "Lew", "Kam", "Mar", "Dom", "Pet", "Nik", "Jov",
     "Sto", "Rad", "Mil", "Bog", "Zor", "Tom", "Vuk", "Dra", "Ste", "Gav"},
    {"ski", "ak", "ic", "ovic", "escu", "ov", "ek", "ar", "icki", "enko"},
    {"Piotr", "Jan", "Tomasz", "Marek", "Pavel", "Jiri", "Milan", "Zoran", "Dragan", "Goran",
     "Dusan", "Mihai", "Ivan", "Veselin", "Bartosz"},
    {"Anna", "Monika", "Jana", "Milena", "Ana", "Elena", "Iweta"},
    false,
    false,
    false,
    false};

const NamePool kCaucasus = {
    {"Petrosian", "Akopian", "Lputian", "Vaganian", "Chiburdanidze", "Gurieli", "Mamedov",
     "Guseinov", "Safarli", "Jobava", "Azmaiparashvili", "Melkumyan"},
    {"Ter", "Akop", "Aron", "Sarg", "Mov", "Hov", "Vag", "Ask", "Mel", "Kar",
     "Chi", "Gur",  "Khu",  "Jap",  "Nio", "Aza", "Gel", "Tsi", "Ma",  "Ku"},
    {"yan", "ian", "dze", "shvili", "ia", "ov", "li", "ava"},
    {"Levon", "Vladimir", "Gabriel", "Tigran", "Zurab", "Giorgi", "Levan", "Tamaz", "Rauf",
     "Shakhriyar", "Teimour"},
    {"Nana", "Maia", "Nino", "Elina", "Lilit", "Ketevan"},
    false,
    false,
    false,
    false};

// The weight is relative to the sum of all weights, not a percentage. The code has to fit the
// three bytes of the FED field, and the pool is pointed to, so several federations can share one.
struct Federation {
  const char* code;
  int weight;
  const NamePool* pool;
};

// Roughly the shape of a list of that time: many Russians and Germans, a
// long tail of small federations.
const Federation kFederations[] = {
    {"RUS", 120, &kSlavicEast},   {"UKR", 40, &kSlavicEast},    {"BLR", 15, &kSlavicEast},
    {"GER", 110, &kGerman},       {"AUT", 20, &kGerman},        {"SUI", 15, &kGerman},
    {"ESP", 50, &kSpanish},       {"ARG", 35, &kSpanish},       {"CUB", 15, &kSpanish},
    {"MEX", 10, &kSpanish},       {"COL", 10, &kSpanish},       {"CHI", 8, &kSpanish},
    {"PER", 6, &kSpanish},        {"VEN", 6, &kSpanish},        {"HUN", 45, &kHungarian},
    {"FRA", 50, &kFrench},        {"NED", 35, &kDutch},         {"BEL", 15, &kDutch},
    {"SWE", 20, &kNordic},        {"NOR", 10, &kNordic},        {"DEN", 15, &kNordic},
    {"FIN", 8, &kNordic},         {"ENG", 35, &kEnglish},       {"USA", 40, &kEnglish},
    {"CAN", 12, &kEnglish},       {"AUS", 10, &kEnglish},       {"SCO", 5, &kEnglish},
    {"IRL", 4, &kEnglish},        {"IND", 30, &kIndian},        {"SRI", 3, &kIndian},
    {"CHN", 20, &kChinese},       {"VIE", 8, &kChinese},        {"SIN", 2, &kChinese},
    {"POL", 50, &kCentralEurope}, {"CZE", 40, &kCentralEurope}, {"SVK", 12, &kCentralEurope},
    {"YUG", 45, &kCentralEurope}, {"CRO", 25, &kCentralEurope}, {"BIH", 10, &kCentralEurope},
    {"SLO", 10, &kCentralEurope}, {"BUL", 25, &kCentralEurope}, {"ROM", 25, &kCentralEurope},
    {"ARM", 10, &kCaucasus},      {"GEO", 12, &kCaucasus},      {"AZE", 8, &kCaucasus},
};

// Takes exactly one draw from the stream. MakeSamplePlayer relies on that when it repeats an
// earlier player's choice from a new generator.
const Federation& PickFederation(Rng& rng) {
  // Summed once, on the first call, so a federation can be added or reweighted without keeping a
  // total by hand. The present weights add up to 1099, which gives RUS 120 of 1099, about 11 %.
  static const int kTotal = [] {
    int t = 0;
    for (const auto& f : kFederations) t += f.weight;
    return t;
  }();
  int r = static_cast<int>(rng.Below(static_cast<uint32_t>(kTotal)));
  for (const auto& f : kFederations) {
    // Each weight covers a stretch of the range. A draw of 130 is not below 120, so RUS is passed
    // and 10 is left; 10 is below 40, so UKR is chosen.
    if (r < f.weight) return f;
    r -= f.weight;
  }
  // Not reached while the weights are positive, since the draw is below their sum; it gives the
  // function a result on every path.
  return kFederations[0];
}

// The list must not be empty: a bound of 0 yields index 0, which would read past the end.
std::string_view PickFrom(Rng& rng, const List& list) {
  return list[rng.Below(static_cast<uint32_t>(list.size()))];
}

// Code page 437 case pairs for the letters the pools use.
unsigned char UpperCp437(unsigned char c) {
  // Plain letters are shifted by arithmetic, so the result does not depend on the locale as
  // toupper's would. Accented letters without a pair below stay small: "S\xA0nchez" becomes
  // "S\xA0NCHEZ".
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case 0xA4:
      return 0xA5;  // n tilde
    case 0x82:
      return 0x90;  // e acute
    case 0x81:
      return 0x9A;  // u umlaut
    case 0x94:
      return 0x99;  // o umlaut
    case 0x84:
      return 0x8E;  // a umlaut
    case 0x87:
      return 0x80;  // c cedilla
    default:
      return c;  // no capital in the code page (a acute, ...)
  }
}

// Many entries of old lists were typed without accents.
void StripAccents(std::string& s) {
  // Code page 437 holds a letter in one byte, so letters are replaced in place and the length
  // stays the same: "Pe\xA4" "a" becomes "Pena". The cases cover the accented bytes used in the
  // pools; a pool that brings in another one needs a case here, or the byte passes through
  // unchanged.
  for (char& ch : s) {
    switch (static_cast<unsigned char>(ch)) {
      case 0xA0:
      case 0x84:
        ch = 'a';
        break;
      case 0x82:
      case 0x8A:
        ch = 'e';
        break;
      case 0xA1:
        ch = 'i';
        break;
      case 0xA2:
      case 0x93:
      case 0x94:
        ch = 'o';
        break;
      case 0xA3:
      case 0x81:
        ch = 'u';
        break;
      case 0xA4:
        ch = 'n';
        break;
      case 0x87:
        ch = 'c';
        break;
      case 0x8F:
        ch = 'A';
        break;
      case 0x8C:
        ch = 'i';
        break;
      default:
        break;
    }
  }
}

// Takes 30 % of surnames from the fixed list and composes the rest from one or two syllables and
// an ending: "Kar", "Pol" and "ov" give "Karpolov". The number of draws varies with the path
// taken, so a surname can only be repeated by replaying its stream from the start with the same
// pool.
std::string Surname(Rng& rng, const NamePool& pool, bool female) {
  std::string s;
  // For a pool without syllables the test stops at the first condition and no chance is drawn.
  if (pool.syllables.empty() || rng.Chance(300)) {
    s = PickFrom(rng, pool.surnames);
  } else {
    s = PickFrom(rng, pool.syllables);
    if (rng.Chance(600)) {
      std::string second(PickFrom(rng, pool.syllables));
      // Makes the joined syllable's first letter small. The subtraction is right only for A to Z,
      // so syllables must start with a plain capital.
      second[0] = static_cast<char>(second[0] - 'A' + 'a');
      s += second;
    }
    s += PickFrom(rng, pool.endings);
  }
  // Gives "Petrova" for "Petrov" and "Karskaya" for "Karsky". Other endings, such as "enko" or
  // "uk", are the same for both sexes.
  if (female && pool.female_a) {
    const std::string_view v(s);
    if (v.ends_with("ov") || v.ends_with("ev") || v.ends_with("in")) s += 'a';
    if (v.ends_with("sky")) s.replace(s.size() - 1, 1, "aya");
  }
  return s;
}

// The sex travels with the text because the same stream decides both, so a copied name brings the
// matching sex along.
struct Name {
  std::string text;
  bool female = false;
};

// The name of player `index`, from its own stream alone.
Name MakeName(uint64_t seed, uint64_t index, const Federation& fed) {
  // The constant sets this stream apart from the one MakeSamplePlayer seeds with the mixed seed
  // plus the index. Without it both would return the same numbers, and a player's name would be
  // tied to the federation, rating and other fields.
  Rng rng(Rng::Mix(seed ^ 0x6E616D6573ull) + index);
  const NamePool& pool = *fed.pool;
  Name name;
  name.female = rng.Chance(120);
  std::string surname = Surname(rng, pool, name.female);
  // Both halves are made independently, so the same surname can come up twice.
  if (pool.double_surname && rng.Chance(300)) {
    surname += ' ';
    surname += Surname(rng, pool, name.female);
  }
  std::string given(PickFrom(rng, name.female ? pool.female : pool.male));
  if (pool.compound_given && rng.Chance(600)) {
    std::string second(PickFrom(rng, name.female ? pool.female : pool.male));
    // As with syllables, given names in a compound pool must begin with a plain capital: "Hao" and
    // "Jun" become "Haojun".
    second[0] = static_cast<char>(second[0] - 'A' + 'a');
    given += second;
  }
  if (pool.initial_only && rng.Chance(250)) {
    // Keeps one byte, so "Ravi" becomes "R."; the next step may still add a middle initial, as in
    // "R. K.".
    given.resize(1);
    given.push_back('.');
  }
  if (rng.Chance(250)) {
    given += ' ';
    given += static_cast<char>('A' + rng.Below(26));
    given += '.';
  }
  // One draw decides for both parts, so a name does not end up with accents in one half only. This
  // has to come before the capitals: UpperCp437 turns 0xA4 into 0xA5, which StripAccents does not
  // know.
  if (rng.Chance(650)) {
    StripAccents(surname);
    StripAccents(given);
  }
  // Old lists carry some surnames in capitals and a few whole names typed in
  // lower case.
  if (rng.Chance(pool.double_surname ? 60 : 15)) {
    // Only the surname is changed, prefixes included: "van der Berg" becomes "VAN DER BERG" and
    // the given name keeps its form.
    for (char& c : surname) c = static_cast<char>(UpperCp437(static_cast<unsigned char>(c)));
  }
  name.text = surname + ", " + given;
  if (rng.Chance(5)) {
    // Runs last and so also undoes surnames put in capitals. Only A to Z are changed; an accented
    // capital such as 0xA5 stays as it is.
    for (char& c : name.text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  // 32 is the width of the JUG field. The cut can fall just after a blank, which the table could
  // not tell from padding, so blanks at the end are dropped to keep the value equal to what a
  // reader gets back.
  if (name.text.size() > 32) name.text.resize(32);
  while (!name.text.empty() && name.text.back() == ' ') name.text.pop_back();
  return name;
}

// Derives a title from the rating, with chance deciding inside each band. Bands are tested from
// the top down, so their order matters. A man rated 2460 with a draw of 50 passes the 2550 test,
// fails r < 40 and gets "IM".
const char* Title(Rng& rng, int elo, bool female) {
  // Drawn before the rating is looked at, so each call uses one number whichever band applies.
  const int r = static_cast<int>(rng.Below(100));
  if (female) {
    if (elo >= 2450) return r < 30 ? "GM" : r < 60 ? "IM" : "WGM";
    if (elo >= 2300) return r < 40 ? "WGM" : r < 80 ? "WIM" : "";
    if (elo >= 2150) return r < 50 ? "WFM" : "";
    return "";
  }
  if (elo >= 2550) return r < 90 ? "GM" : "IM";
  if (elo >= 2450) return r < 40 ? "GM" : r < 85 ? "IM" : "FM";
  if (elo >= 2350) return r < 15 ? "IM" : r < 60 ? "FM" : "";
  if (elo >= 2300) return r < 35 ? "FM" : "";
  return "";
}

// Entries are picked uniformly, so repeating one makes it more frequent. Each must fit the 24
// bytes of the CLUB field, or the writer cuts it.
const char* const kClubs[] = {
    "",
    "",
    "",
    "",
    "",
    "SK Zurich",
    "CA Madrid",
    "Marshall CC",
    "Ajedrez Sur",
    "SG Porz",
    "Bayern SK",
    "Chess Club 64",
    "Tigers",
    "CA Torre",
    "Lasker SC",
    "ShK Minsk",
    "Bristol CC",
    "Honved",
    "Ferencvaros",
    "CE Barcelona",
    "Tal Club",
    "Vasas",
    "Oslo SK",
    "Metz",
    "Gambit Club",
};

std::string Number(uint64_t n) { return std::to_string(n); }

// clear() + append() rather than assignment: GCC 12 warns falsely
// (-Wrestrict) on string assignments from literals once they are inlined.
void Set(std::string& s, std::string_view value) {
  s.clear();
  s.append(value);
}

std::string TwoDigits(uint32_t n) {
  // Holds for 0 to 99 only: 7 gives "07", while 100 would put a character beyond '9' in front. The
  // callers pass months 1 to 12 and days 1 to 28.
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

// The order here is the order in which MakeSamplePlayer fills its values by number, so both must
// change together. The widths add up to 91, which makes a record 92 bytes with its deletion byte.
// The list is built on the first call and the reference stays valid afterwards.
const std::vector<DbfField>& SampleFields() {
  static const std::vector<DbfField> kFields = {
      {"JUG", 'C', 32, 0}, {"TIT", 'C', 3, 0}, {"FED", 'C', 3, 0},   {"ELO", 'N', 4, 0},
      {"PAR", 'N', 3, 0},  {"NAC", 'N', 4, 0}, {"SEX", 'C', 1, 0},   {"ACT", 'L', 1, 0},
      {"FEC", 'D', 8, 0},  {"COD", 'N', 8, 0}, {"CLUB", 'C', 24, 0},
  };
  return kFields;
}

// The result depends on the seed and index alone, so players can be made in any order. Every value
// is overwritten, which lets the caller reuse one record for the whole table. The identifier comes
// from the player's own index rather than the copied one, so a duplicate name still gets its own
// COD.
void MakeSamplePlayer(uint64_t seed, uint64_t index, DbfRecord* record) {
  Rng rng(Rng::Mix(seed) + index);
  record->values.resize(SampleFields().size());
  std::vector<std::string>& v = record->values;

  // Has to remain the first draw on this stream, because the duplicate branch finds an earlier
  // player's federation by repeating only this step.
  const Federation* fed = &PickFederation(rng);
  uint64_t name_index = index;
  // About 2 % of players copy a name. The distance back is limited by the index itself and by
  // 5000: index 3 can reach 0 to 2, index 10000 can reach 5000 to 9999, so the subtraction does
  // not wrap. Index 0 has nobody before it and is excluded.
  if (index > 0 && rng.Chance(20)) {
    // Same name as a player shortly before: the duplicate takes that player's
    // federation too, as a real double entry would.
    name_index = index - 1 - rng.Below(static_cast<uint32_t>(std::min<uint64_t>(index, 5000)));
    Rng earlier(Rng::Mix(seed) + name_index);
    fed = &PickFederation(earlier);
  }
  // The federation must belong to the index the name is made for, since its pool steers the draws;
  // another pool would give a different name from the same stream.
  Name name = MakeName(seed, name_index, *fed);

  // Three draws of 0 to 260 add up to a rating from 1850 to 2630, bunched around 2240, where a
  // single draw would spread evenly.
  int elo = 1850 + static_cast<int>(rng.Below(261) + rng.Below(261) + rng.Below(261));
  // Moves women's range to 1700 to 2480. It comes before Title, so that the title fits the rating
  // stored.
  if (name.female) elo -= 150;
  v[0] = std::move(name.text);
  Set(v[1], Title(rng, elo, name.female));
  Set(v[2], fed->code);
  v[3] = Number(static_cast<uint64_t>(elo));
  // The second draw happens only when the value is not "0", so records use different numbers of
  // draws. That does not disturb other records, as each has a stream of its own.
  Set(v[4], rng.Chance(100) ? "0" : Number(1 + rng.Below(80)));
  // Gives a year from 1925 to 1995 for all but about 2 % of the players.
  Set(v[5], rng.Chance(20) ? "" : Number(1925 + rng.Below(71)));
  Set(v[6], name.female ? "F" : "M");
  Set(v[7], rng.Chance(150) ? "F" : "T");
  if (rng.Chance(30)) {
    v[8].clear();
  } else {
    // Eight digits, year first, as a dBase date field stores them. The years run from 1995 to
    // 2002, and days stop at 28 so that the date exists in every month.
    v[8] =
        Number(1995 + rng.Below(8)) + TwoDigits(1 + rng.Below(12)) + TwoDigits(1 + rng.Below(28));
  }
  // A distinct identifier per player: multiplication by a unit modulo 9e7.
  v[9] = Number(10000000 + (index * 2654435761ull) % 90000000ull);
  Set(v[10], kClubs[rng.Below(sizeof kClubs / sizeof kClubs[0])]);
  // Marks about 1 % as deleted. As the last draw of the record it is the place after which a new
  // random field can be drawn without changing the existing values.
  record->deleted = rng.Chance(10);
}

}  // namespace tabrin::tools
