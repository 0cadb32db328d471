/*
 * Spells a byte string as a phrase of table words. The bytes are taken in groups of four, each
 * becoming a 32-bit number written as three digits in base 1626, with one word for each digit; a
 * shorter last group gets as many words as it has bytes. catchphraseWordCount() fixes the number
 * of words, catchphraseWordIndex() does the arithmetic for one position, catchphraseWord() looks
 * the word up, and makeCatchphrase() joins the words into sentences. No state is kept between
 * calls, so single words can be asked for in any order.
 */
#include "lib2/crypto/Catchphrase.h"

#include "lib1/plat/DString.h"

#include <algorithm>
#include <cstdint>

namespace {

  // Entry 0 is no word; 1627 to 1633 only end a 3-byte group.
  const char* const words[1634] = {
    "", "academy", "acrobat", "active", "actor", "Adam", "admiral", "Adrian", "Africa", "agenda",
    "agent", "airline", "airport", "Aladdin", "alarm", "Alaska", "Albert", "albino", "album",
    "alcohol", "Alex", "algebra", "alibi", "Alice", "alien", "alpha", "alpine", "Amadeus", "Amanda",
    "Amazon", "amber", "America", "amigo", "analog", "anatomy", "angel", "animal", "antenna",
    "Antonio", "Apollo", "April", "archive", "Arctic", "Arizona", "Arnold", "aroma", "Arthur",
    "artist", "Asia", "aspect", "aspirin", "Athena", "athlete", "atlas", "audio", "august",
    "Austria", "axiom", "Aztec", "balance", "ballad", "banana", "bandit", "banjo", "barcode",
    "baron", "basic", "battery", "Belgium", "Berlin", "Bermuda", "Bernard", "bikini", "binary",
    "bingo", "biology", "block", "blonde", "bonus", "Boris", "Boston", "boxer", "brandy", "bravo",
    "Brazil", "bronze", "brown", "Bruce", "Bruno", "burger", "Burma", "cabinet", "cactus", "cafe",
    "Cairo", "cake", "calypso", "camel", "camera", "campus", "Canada", "canal", "cannon", "canoe",
    "cantina", "canvas", "canyon", "capital", "caramel", "caravan", "carbon", "cargo", "carol",
    "carol", "carpet", "cartel", "casino", "castle", "Castro", "catalog", "caviar", "Cecilia",
    "cement", "center", "century", "ceramic", "chamber", "chance", "change", "chaos", "Charlie",
    "charm", "charter", "chef", "chemist", "cherry", "chess", "Chicago", "chicken", "chief", "china",
    "cigar", "cinema", "circus", "citizen", "city", "Clara", "classic", "Claudia", "clean", "client",
    "climax", "clinic", "clock", "club", "cobra", "coconut", "cola", "collect", "Colombo", "colony",
    "color", "combat", "comedy", "comet", "command", "compact", "company", "complex", "concept",
    "concert", "connect", "consul", "contact", "context", "contour", "control", "convert", "copy",
    "corner", "corona", "correct", "cosmos", "couple", "courage", "cowboy", "craft", "crash",
    "credit", "cricket", "critic", "crown", "crystal", "Cuba", "culture", "Dallas", "dance",
    "denial", "David", "decade", "decimal", "deliver", "delta", "deluxe", "demand", "demo",
    "Denmark", "derby", "design", "detect", "develop", "diagram", "dialog", "diamond", "Diana",
    "Diego", "diesel", "diet", "digital", "dilemma", "diploma", "direct", "disco", "tofu", "distant",
    "doctor", "dollar", "Dominic", "domino", "Donald", "dragon", "drama", "Dublin", "duet",
    "dynamic", "east", "ecology", "economy", "Edgar", "Egypt", "elastic", "elegant", "element",
    "elite", "Elvis", "email", "energy", "engine", "English", "episode", "equator", "escort",
    "ethnic", "Europe", "everest", "evident", "exact", "example", "exit", "exotic", "export",
    "express", "extra", "fabric", "factor", "falcon", "family", "fantasy", "fashion", "fiber",
    "fiction", "filed", "fiesta", "figure", "film", "filter", "final", "finance", "finish",
    "Finland", "flash", "Florida", "flower", "fluid", "flute", "focus", "ford", "forest", "formal",
    "format", "formula", "fortune", "forum", "fragile", "France", "frank", "friend", "frozen",
    "future", "Gabriel", "galaxy", "gallery", "gamma", "garage", "garden", "garlic", "Gemini",
    "general", "genetic", "genius", "Germany", "global", "Gloria", "golf", "gondola", "gong", "good",
    "Gordon", "gorilla", "grand", "granite", "graph", "green", "group", "guide", "guitar", "guru",
    "hand", "happy", "harbor", "harmony", "Harvard", "Havana", "Hawaii", "Helena", "hello", "Henry",
    "Hilton", "history", "horizon", "hotel", "human", "humor", "icon", "idea", "igloo", "giro",
    "image", "impact", "import", "index", "India", "indigo", "input", "insect", "instant", "iris",
    "Italian", "jacket", "Jacob", "jaguar", "Janet", "Japan", "jargon", "jazz", "jeep", "John",
    "joker", "Jordan", "jumbo", "June", "jungle", "junior", "Jupiter", "karate", "karma", "kayak",
    "Kermit", "kilo", "king", "koala", "Korea", "labor", "lady", "lagoon", "laptop", "laser",
    "Latin", "lava", "lecture", "left", "legal", "lemon", "level", "lexicon", "liberal", "Libra",
    "limbo", "limit", "Linda", "linear", "lion", "liquid", "liter", "little", "llama", "lobby",
    "lobster", "local", "logic", "logo", "Lola", "London", "lotus", "Lucas", "lunar", "machine",
    "macro", "madam", "Madonna", "Madrid", "maestro", "magic", "magnet", "magnum", "major", "mama",
    "mambo", "manager", "mango", "Manila", "macro", "marina", "market", "mars", "Martin", "Marvin",
    "master", "matrix", "maximum", "media", "medical", "mega", "melody", "melon", "memo", "mental",
    "mentor", "menu", "mercury", "message", "metal", "meteor", "meter", "method", "metro", "Mexico",
    "Miami", "micro", "million", "mineral", "minimum", "minus", "minute", "miracle", "mirage",
    "Miranda", "mister", "mixer", "mobile", "model", "modem", "modern", "modular", "moment",
    "Monaco", "Monica", "monitor", "mono", "monster", "Montana", "Morgan", "motel", "motif", "motor",
    "Mozart", "multi", "museum", "music", "mustang", "natural", "neon", "penal", "Neptune", "nerve",
    "neutral", "Nevada", "news", "ninja", "nirvana", "normal", "nova", "novel", "nuclear", "numeric",
    "nylon", "oasis", "object", "observe", "ocean", "octopus", "Olivia", "Olympic", "omega", "opera",
    "optic", "optimal", "orange", "orbit", "organic", "orient", "origin", "Orlando", "Oscar",
    "Oxford", "oxygen", "ozone", "Pablo", "Pacific", "pagoda", "palace", "Pamela", "Panama", "panda",
    "panel", "panic", "paradox", "pardon", "pairs", "parker", "parking", "parody", "partner",
    "passage", "passive", "pasta", "pastel", "patent", "patriot", "patrol", "patron", "Pegasus",
    "pelican", "penguin", "pepper", "percent", "perfect", "perfume", "period", "permit", "person",
    "pure", "phone", "photo", "piano", "Picasso", "picnic", "picture", "pigment", "pilgrim", "pilot",
    "pirate", "pixel", "pizza", "planet", "plasma", "plaster", "plastic", "plaza", "pocket", "poem",
    "poetic", "poker", "Polaris", "police", "politic", "polo", "polygon", "pony", "popcorn",
    "popular", "postage", "postal", "precise", "prefix", "premium", "present", "price", "prince",
    "printer", "prism", "private", "product", "profile", "program", "project", "protect", "proton",
    "public", "pulse", "puma", "pyramid", "queen", "radar", "radio", "random", "rapid", "rebel",
    "record", "recycle", "reflex", "reform", "regard", "regular", "relax", "report", "reptile",
    "reverse", "Ricardo", "Ringo", "ritual", "Robert", "robot", "rocket", "rodeo", "romeo", "royal",
    "Russian", "safari", "salad", "salami", "salmon", "salon", "salute", "samba", "Sandra",
    "Santana", "sardine", "school", "screen", "script", "second", "secret", "section", "segment",
    "select", "seminar", "senator", "senior", "sensor", "serial", "service", "sheriff", "shock",
    "sierra", "signal", "silicon", "silver", "similar", "Simon", "single", "siren", "slogan",
    "social", "soda", "solar", "solid", "solo", "sonic", "Soviet", "special", "speed", "spiral",
    "spirit", "sport", "static", "station", "status", "stereo", "stone", "stop", "street", "strong",
    "student", "studio", "style", "subject", "sultan", "super", "Susan", "sushi", "Osaka", "switch",
    "symbol", "system", "tactic", "Tahiti", "talent", "tango", "Tarzan", "taxi", "telex", "tempo",
    "tennis", "taxes", "textile", "theory", "thermos", "tiger", "titanic", "Tokyo", "tomato",
    "topic", "tornado", "Toronto", "torpedo", "total", "totem", "tourist", "tractor", "traffic",
    "transit", "trapeze", "travel", "tribal", "trick", "trident", "trilogy", "tripod", "tropic",
    "trumpet", "tulip", "tuna", "turbo", "twist", "ultra", "uniform", "union", "uranium", "vacuum",
    "valid", "vampire", "vanilla", "Vatican", "velvet", "Ventura", "nevus", "vertigo", "veteran",
    "victor", "video", "Vienna", "Viking", "village", "Vincent", "violet", "violin", "virtual",
    "virus", "visa", "vision", "visitor", "visual", "vitamin", "viva", "vocal", "vodka", "volcano",
    "voltage", "volume", "voyage", "water", "weekend", "welcome", "western", "window", "winter",
    "wizard", "wolf", "world", "xray", "Yankee", "yoga", "yogurt", "yoyo", "zebra", "zero", "zigzag",
    "zipper", "zodiac", "zoom", "Abraham", "action", "address", "Alabama", "flared", "almond",
    "ammonia", "analyze", "annual", "answer", "apple", "arena", "armada", "arsenal", "Atlanta",
    "atomic", "avenue", "average", "bagel", "baker", "ballet", "bambino", "bamboo", "Barbara",
    "basket", "bazaar", "benefit", "bicycle", "bishop", "blitz", "bonjour", "bottle", "bridge",
    "British", "brother", "brush", "budget", "cabaret", "cadet", "candle", "captain", "capsule",
    "career", "cartoon", "channel", "chapter", "cheese", "circle", "cobalt", "cockpit", "college",
    "compass", "comrade", "condor", "crimson", "cyclone", "Darwin", "declare", "degree", "delete",
    "Delphi", "Denver", "desert", "divide", "Dolby", "domain", "Domingo", "double", "drink",
    "driver", "eagle", "earth", "echo", "eclipse", "editor", "educate", "Edward", "effect",
    "Electra", "emerald", "emotion", "empire", "empty", "escape", "eternal", "evening", "exhibit",
    "expand", "explore", "extreme", "Cambridge", "first", "flag", "folio", "forget", "forward",
    "freedom", "fresh", "Friday", "Fuji", "Galileo", "Garcia", "genesis", "gold", "gravity",
    "habitat", "hamlet", "Harlem", "helium", "holiday", "house", "hunter", "Ibiza", "iceberg",
    "imagine", "infant", "isotope", "Jackson", "Jamaica", "jasmine", "Java", "Jessica", "judo",
    "kitchen", "Lazarus", "letter", "license", "lithium", "loyal", "lucky", "magenta", "mailbox",
    "manual", "marble", "Mary", "Maxwell", "mayor", "milk", "monarch", "Monday", "money", "morning",
    "mother", "mystery", "native", "nectar", "Nelson", "network", "next", "Nikita", "Nobel",
    "nobody", "nominal", "Norway", "nothing", "number", "October", "office", "Oliver", "opinion",
    "option", "order", "outside", "package", "pancake", "Pandora", "panther", "papa", "patient",
    "pattern", "Pedro", "pencil", "people", "phantom", "Phillips", "pioneer", "Pluto", "podium",
    "portal", "potato", "prize", "process", "protein", "proxy", "pump", "pupil", "python", "quality",
    "quarter", "quiet", "rabbit", "radical", "radius", "rainbow", "Ralph", "Ramirez", "ravioli",
    "Raymond", "respect", "respond", "result", "resume", "retro", "Richard", "right", "risk",
    "river", "roger", "Roman", "rondo", "Sabrina", "salary", "salsa", "sample", "Samuel", "Saturn",
    "savage", "scarlet", "scoop", "Scorpio", "scratch", "scroll", "sector", "serpent", "shadow",
    "shampoo", "Sharon", "sharp", "short", "shrink", "silence", "silk", "simple", "slang", "smart",
    "smoke", "snake", "society", "sonar", "sonata", "soprano", "source", "Sparta", "sphere",
    "spider", "sponsor", "spring", "acid", "adios", "Agatha", "Alamo", "alert", "almanac", "aloha",
    "Andrea", "Anita", "arcade", "aurora", "Avalon", "baby", "baggage", "balloon", "bank", "basil",
    "begin", "biscuit", "blue", "Bombay", "brain", "Brenda", "brigade", "cable", "Carmen", "cello",
    "Celtic", "chariot", "chrome", "citrus", "civil", "cloud", "common", "compare", "cool", "copper",
    "coral", "crater", "cubic", "cupid", "cycle", "depend", "door", "dream", "dynasty", "Edison",
    "edition", "enigma", "equal", "Eric", "event", "Evita", "exodus", "extend", "famous", "farmer",
    "food", "fossil", "frog", "fruit", "Geneva", "gentle", "George", "giant", "Gilbert", "gossip",
    "gram", "Greek", "grille", "hammer", "harvest", "hazard", "heaven", "Herbert", "heroic",
    "hexagon", "husband", "immune", "Inca", "inch", "initial", "Isabel", "ivory", "Jason", "Jerome",
    "Joel", "Joshua", "journal", "judge", "Juliet", "jump", "justice", "kimono", "kinetic", "Leonid",
    "Lima", "maze", "Medusa", "member", "Memphis", "Michael", "Miguel", "Milan", "mile", "miller",
    "mimic", "mimosa", "mission", "monkey", "moral", "Moses", "mouse", "Nancy", "Natasha", "nebula",
    "nickel", "Nina", "noise", "orchid", "oregano", "origami", "Orinoco", "Orion", "Othello",
    "paper", "paprika", "prelude", "prepare", "pretend", "profit", "promise", "provide", "puzzle",
    "remote", "repair", "reply", "rival", "Riviera", "robin", "rose", "rover", "Rudolf", "saga",
    "Sahara", "scholar", "shelter", "ship", "shoe", "sigma", "sister", "sleep", "smile", "Spain",
    "spark", "split", "spray", "square", "stadium", "star", "storm", "story", "strange", "stretch",
    "Stuart", "subway", "sugar", "sulfur", "summer", "survive", "sweet", "swim", "table", "taboo",
    "target", "teacher", "telecom", "temple", "Tibet", "ticket", "Tina", "today", "toga", "tommy",
    "tower", "trivial", "tunnel", "turtle", "twin", "uncle", "unicorn", "unique", "update", "Valery",
    "Vega", "version", "voodoo", "warning", "William", "wonder", "year", "yellow", "young", "absent",
    "absorb", "accent", "Alfonso", "alias", "ambient", "Andy", "anvil", "appear", "apropos",
    "archer", "Ariel", "armor", "arrow", "Austin", "avatar", "axis", "baboon", "Bahama", "bail",
    "balsa", "bazooka", "beach", "beast", "beetle", "beauty", "before", "Benny", "Betty", "between",
    "beyond", "Billy", "bison", "blast", "bless", "Bogart", "bonanza", "book", "border", "brave",
    "bread", "break", "broken", "bucket", "Bunsen", "buffalo", "bundle", "button", "buzzer", "byte",
    "Caesar", "Camilla", "canary", "candid", "carrot", "cave", "chant", "child", "choice", "Chris",
    "cipher", "clarion", "Clark", "clever", "cliff", "clone", "canon", "conduct", "Congo", "content",
    "costume", "cotton", "cover", "crack", "current", "Danube", "data", "decide", "desire", "detail",
    "Dexter", "dinner", "dispute", "donor", "druid", "drum", "easy", "Eddie", "enjoy", "Enrico",
    "epoxy", "erosion", "except", "exile", "explain", "fame", "fast", "father", "Felix", "field",
    "Fiona", "fire", "fish", "flame", "flex", "flipper", "float", "flood", "floor", "forbid",
    "forever", "fractal", "frame", "Freddie", "front", "fuel", "gallop", "game", "Garbo", "gate",
    "Gibson", "ginger", "giraffe", "gizmo", "glass", "goblin", "gopher", "grace", "gray", "Gregory",
    "grid", "griffin", "ground", "guest", "Gustav", "gimbal", "hair", "halt", "Harris", "heart",
    "heavy", "Herman", "hippie", "hobby", "honey", "hope", "horse", "hostel", "hydro", "imitate",
    "info", "Ingrid", "inside", "invent", "invest", "invite", "iron", "Ivan", "James", "jester",
    "Jimmy", "join", "Joseph", "juice", "Julius", "July", "Justin", "Kansas", "lark", "Kevin",
    "kiwi", "ladder", "lake", "Laura", "learn", "legacy", "legend", "lesson", "life", "light",
    "list", "locate", "Lopez", "Lorenzo", "love", "lunch", "Malta", "mammal", "Margo", "Marion",
    "mask", "match", "mayday", "meaning", "mercy", "middle", "Mike", "mirror", "modest", "morph",
    "Morris", "Nadia", "NATO", "navy", "needle", "neuron", "never", "Newton", "nice", "night",
    "Kyoto", "nitro", "Nixon", "north", "Oberon", "Octavia", "Ohio", "Olga", "open", "opus", "orca",
    "oval", "owner", "page", "paint", "palma", "parade", "parent", "parole", "Paul", "peace",
    "pearl", "perform", "phoenix", "phrase", "Pierre", "pinball", "place", "plate", "Plato", "plume",
    "pogo", "point", "polite", "polka", "poncho", "powder", "Prague", "press", "presto", "pretty",
    "prime", "promo", "quasi", "quest", "quick", "quiz", "quota", "race", "Rachel", "Maharajah",
    "ranger", "region", "remark", "rent", "reward", "rhino", "ribbon", "rider", "road", "rodent",
    "round", "rubber", "ruby", "Rufus", "Sabine", "saddle", "sailor", "saint", "salt", "satire",
    "scale", "scuba", "season", "secure", "shake", "shallow", "Shannon", "shave", "shelf", "Sherman",
    "shine", "shirt", "side", "Sinatra", "sincere", "size", "slalom", "slow", "small", "snow",
    "Sofia", "song", "sound", "south", "speech", "spell", "spend", "spoon", "stage", "stamp",
    "stand", "state", "Stella", "stick", "sting", "stock", "store", "Sunday", "sunset", "support",
    "Sweden", "swing", "tape", "think", "Thomas", "tic-tac", "time", "toast", "tobacco", "tonight",
    "torch", "torso", "touch", "Tokyo", "trade", "tribune", "trinity", "triton", "truck", "trust",
    "type", "under", "unit", "urban", "urgent", "user", "value", "vendor", "Venice", "Verona",
    "vibrate", "Virgo", "visible", "vista", "vital", "voice", "vortex", "waiter", "watch", "wave",
    "weather", "wedding", "wheel", "whiskey", "wisdom", "deal", "null", "nurse", "Quebec", "reserve",
    "reunion", "roof", "singer", "verbal", "amen", "ego", "fax", "jet", "job", "Rio", "ski", "yes",
  };

  // The base of the word digits. Three digits must cover four bytes: 1626 cubed is 4298942376,
  // just above the 4294967296 values of 32 bits, while 1625 cubed is 4291015625 and falls short.
  // The square, 2643876, fits the type, so the divisions below stay in unsigned 32-bit arithmetic.
  // The value is tied to the table: digits 0 to 1625 use entries 1 to 1626, and the entries after
  // those are reached by adding the base once more.
  const uint32_t wordsPerPosition = 1626;

}

namespace crypto {

  // Three words for every four bytes, rounded up: 4 bytes give 15 / 4 = 3 words and 16 bytes give
  // 51 / 4 = 12. A last group of 1, 2 or 3 bytes adds 1, 2 or 3 words, so 5 bytes give 18 / 4 = 4.
  // No bytes give 3 / 4 = 0, hence an empty phrase. Groups of three and four bytes both take three
  // words, so the count does not tell 7 bytes from 8; the index of the last word does.
  int catchphraseWordCount(size_t length) {
    return static_cast<int>((3 * length + 3) / 4);
  }

  // Works out the table entry for one word from the bytes alone, without the words before it. The
  // result is 1 to 1633 for a position within the phrase and 0, the empty entry, for one outside
  // it, so it can index the table without a further check. The bytes must really number length; at
  // most four of them are read, those of the group the position falls in.
  int catchphraseWordIndex(const unsigned char* bytes, size_t length, int position) {
    // Negative positions are turned away here because the division and remainder by 3 below rely
    // on a position of zero or more. With length 0 the word count is 0, so every position answers
    // 0 and bytes is not read.
    if (position < 0 || position >= catchphraseWordCount(length)) return 0;
    // Positions 0 to 2 belong to the bytes from 0, positions 3 to 5 to those from 4, and so on:
    // position 7 gives 7 / 3 = 2 and so first = 8.
    size_t first = 4 * static_cast<size_t>(position / 3);
    if (first >= length) return 0;
    // Only the last group can be short: with 10 bytes, positions 6 and 7 find first = 8 and count
    // = 2. Without this cap the loop would read past the end of bytes.
    size_t count = std::min<size_t>(length - first, 4);
    uint32_t x = 0;
    // The first byte is the least significant: 01 02 00 00 gives x = 513. Each byte is widened to
    // unsigned before the shift, since the fourth moves up by 24 bits and a high one would reach
    // the sign bit of an int. The byte order is part of the phrase's form; the other order would
    // give other words for the same bytes.
    for (size_t i = 0; i < count; i++) x |= static_cast<uint32_t>(bytes[first + i]) << (8 * i);
    switch (position % 3) {
    case 0:
      // The lowest digit, plus 1 to step over the empty entry 0. For x = 513 the index is 514, and
      // the other two positions of a four-byte group both get 1. A one-byte group has only this
      // word, with an index of 1 to 256.
      return static_cast<int>(x % wordsPerPosition) + 1;
    case 1:
      // The middle digit. A two-byte group ends here, and two digits are plenty for it: its
      // largest x, 65535, gives 65535 / 1626 = 40, so this index is at most 41, with 495 + 1 = 496
      // at the position before.
      return static_cast<int>(x / wordsPerPosition % wordsPerPosition) + 1;
    default:
      // The top digit. For four bytes it is at most 4294967295 / 2643876 = 1624, so the index ends
      // at 1625. Three bytes need a third word too, as their 16777216 values exceed 2643876, but
      // their digit only runs from 0 to 6. Adding the base moves it to entries 1627 to 1633, which
      // sets the two sizes apart: 00 00 00 gives 1, 1, 1627, while 00 00 00 00 gives 1, 1, 1. The
      // largest three-byte group, FF FF FF, gives 148, 563, 1633.
      return static_cast<int>(x / (wordsPerPosition * wordsPerPosition) % wordsPerPosition) + 1 +
             (count == 3 ? static_cast<int>(wordsPerPosition) : 0);
    }
  }

  // The pointer leads to a string literal, so it stays valid for the whole run and must not be
  // freed. A position outside the phrase yields the empty string of entry 0 instead of an error.
  const char* catchphraseWord(const unsigned char* bytes, size_t length, int position) {
    return words[catchphraseWordIndex(bytes, length, position)];
  }

  // Builds the phrase in output, replacing what was there. Each group reads as a sentence, with a
  // capital at its start and a period at its end. The bytes 01 00 00 00 02 have the indices 2, 1,
  // 1 and 3 and become "Acrobat academy academy. Active." Without bytes the output is left empty.
  void makeCatchphrase(plat::DString& output, size_t length, const unsigned char* bytes) {
    int count = catchphraseWordCount(length);
    output.clear();
    // An estimate of the final size, not an exact one: "Cambridge" at the end of a group takes
    // eleven characters with its space and period.
    output.reserve(10 * static_cast<size_t>(count));
    for (int p = 0; p < count; p++) {
      // The output was cleared above, so its length is zero just for the first word, which gets no
      // space in front. After a period the same test puts the space between two sentences.
      if (output.length()) output.append(" ");
      // Taken after the space, so that it marks the word's first letter once the word is appended.
      int start = output.length();
      output.append(catchphraseWord(bytes, length, p));
      if (p % 3 == 0) {
        char first = output.str()[start];
        // Names in the table start with a capital already and are left as they are. The plain
        // range test does not depend on the locale; it relies on the letters being contiguous, as
        // in ASCII.
        if (first >= 'a' && first <= 'z') {
          char upper = static_cast<char>(first - 'a' + 'A');
          output.replace(start, start + 1, &upper, 1);
        }
      }
      // The second test closes a last group of one or two words: with 5 bytes, p = 3 both starts
      // and ends its sentence and gets a capital and a period. Where both tests hold, as for p = 2
      // with 4 bytes, one period is added, not two.
      if (p % 3 == 2 || p == count - 1) output.append(".");
    }
  }

}
