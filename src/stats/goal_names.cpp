// The checklist's names in the ten languages besides English and Russian (those two live in the
// goal table). Rows 0 to 2 are the groups, row r + 3 is goal table row r. Columns: uk, de, fr,
// es, it, pl, pt-BR, tr, zh-CN, zh-TW.
#include <string_view>

#include "stats/goals.h"

namespace ach {

// Holds the translated checklist names as constant text, with no logic of its own. goal_group_name
// and row_name in goals.cpp read it by plain row and column index, and goal_name and build_goals
// reach it through row_name. This declaration is needed because a const array at namespace scope
// is otherwise private to its source file in C++, and the lookup code could not link to it.
// goals.cpp repeats the same declaration by hand, so the element type and the dimensions must be
// changed in both places together.
extern const std::string_view kGoalNameCatalogue[kGoalGroupCount + kGoalCount][10];

// Position is the only link between a text and its meaning. The column is the language number
// minus 2, so language 3 with goal row 0 reads [3][1], "Story-Kapitel". The numbers in the row
// comments are goal table rows, not array indexes: "12 Kenton sets" sits at index 15. Inserting,
// removing or moving a goal needs the same change here, or all names after it shift to the wrong
// line. A row with too few texts, or a table with too few rows, still compiles and leaves empty
// names at its end; too many is a compile error.
const std::string_view kGoalNameCatalogue[kGoalGroupCount + kGoalCount][10] = {
    {"Сюжет і завдання", "Story & Aufgaben", "Histoire et missions", "Historia y tareas", "Storia e incarichi",
     "Fabuła i zadania", "História e tarefas", "Hikâye ve Görevler", "剧情与任务", "劇情與任務"},
    {"Дослідження і заняття", "Erkundung & Aktivitäten", "Exploration et activités", "Exploración y actividades",
     "Esplorazione e attività", "Eksploracja i aktywności", "Exploração e atividades", "Keşif ve Etkinlikler",
     "探索与活动", "探索與活動"},
    {"Відкриття", "Entdeckungen", "Découvertes", "Descubrimientos", "Scoperte", "Odkrycia", "Descobertas",
     "Keşifler", "发现", "發現"},
    // 0 Story chapters
    {"Розділи сюжету", "Story-Kapitel", "Chapitres de l'histoire", "Capítulos de la historia",
     "Capitoli della storia", "Rozdziały fabuły", "Capítulos da história", "Hikâye bölümleri", "剧情章节",
     "劇情章節"},
    // 1 Optional tasks
    {"Додаткові завдання", "Optionale Aufgaben", "Missions facultatives", "Tareas opcionales",
     "Incarichi facoltativi", "Zadania dodatkowe", "Tarefas opcionais", "İsteğe bağlı görevler", "可选任务",
     "可選任務"},
    // 2 Gang operations cleared
    {"Точки банд зачищено", "Zerschlagene Gang-Operationen", "Opérations de gangs démantelées",
     "Operaciones de bandas desmanteladas", "Operazioni delle gang sgominate", "Rozbite operacje gangów",
     "Operações de gangues desmanteladas", "Temizlenen çete operasyonları", "已清除的帮派据点",
     "已清除的幫派據點"},
    // 3 Bank jobs
    {"Пограбування банків", "Banküberfälle", "Braquages de banques", "Atracos a bancos", "Rapine in banca",
     "Napady na banki", "Assaltos a bancos", "Banka soygunları", "银行劫案", "銀行劫案"},
    // 4 Payday loan jobs
    {"Пограбування мікропозик", "Überfälle auf Kreditbüros", "Braquages de prêteurs sur salaire",
     "Atracos a prestamistas", "Rapine alle finanziarie", "Napady na firmy pożyczkowe", "Assaltos a financeiras",
     "Kredi bürosu soygunları", "发薪日贷款店劫案", "發薪日貸款店劫案"},
    // 5 Smash 'n' grabs
    {"Нальоти на вітрини", "Blitzeinbrüche", "Casses de vitrines", "Robos de escaparate", "Spaccate in vetrina",
     "Skoki na witryny", "Roubos de vitrine", "Vitrin soygunları", "砸窗抢劫", "砸窗搶劫"},
    // 6 Stick ups
    {"Пограбування крамниць", "Ladenüberfälle", "Braquages de magasins", "Atracos a tiendas", "Rapine nei negozi",
     "Napady na sklepy", "Assaltos a lojas", "Dükkân soygunları", "商店抢劫", "商店搶劫"},
    // 7 Narcotics fenced
    {"Наркотики збуто", "Verhökerte Drogen", "Stupéfiants écoulés", "Narcóticos vendidos", "Stupefacenti smerciati",
     "Upłynnione narkotyki", "Narcóticos repassados", "Satılan uyuşturucular", "已销赃的毒品", "已銷贓的毒品"},
    // 8 Jewelry fenced
    {"Прикраси збуто", "Verhökerter Schmuck", "Bijoux écoulés", "Joyas vendidas", "Gioielli smerciati",
     "Upłynniona biżuteria", "Joias repassadas", "Satılan mücevherler", "已销赃的珠宝", "已銷贓的珠寶"},
    // 9 Marked bills fenced
    {"Мічені купюри відмито", "Gewaschene markierte Scheine", "Billets marqués blanchis",
     "Billetes marcados blanqueados", "Banconote segnate riciclate", "Wyprane znaczone banknoty",
     "Notas marcadas lavadas", "Aklanan işaretli banknotlar", "已洗白的标记钞票", "已洗白的標記鈔票"},
    // 10 Vaults hit
    {"Сховища зламано", "Geknackte Tresore", "Coffres-forts forcés", "Cámaras acorazadas asaltadas",
     "Caveau svaligiati", "Obrabowane skarbce", "Cofres arrombados", "Patlatılan kasalar", "已攻破的金库",
     "已攻破的金庫"},
    // 11 Vehicles fenced
    {"Машини збуто", "Verhökerte Fahrzeuge", "Véhicules écoulés", "Vehículos vendidos", "Veicoli smerciati",
     "Upłynnione pojazdy", "Veículos repassados", "Satılan araçlar", "已销赃的车辆", "已銷贓的車輛"},
    // 12 Kenton sets
    {"Набори Кентона", "Kenton-Sets", "Ensembles Kenton", "Conjuntos de Kenton", "Set di Kenton",
     "Zestawy Kentona", "Conjuntos do Kenton", "Kenton setleri", "肯顿套装", "肯頓套裝"},
    // 13 Collectible card sets
    {"Набори карток", "Sammelkarten-Sets", "Séries de cartes à collectionner", "Colecciones de cartas",
     "Set di carte collezionabili", "Zestawy kart kolekcjonerskich", "Coleções de cartas",
     "Koleksiyon kartı setleri", "收藏卡套组", "收藏卡套組"},
    // 14 WAiNK locations
    {"Місця для WAiNK", "WAiNK-Orte", "Lieux WAiNK", "Lugares de WAiNK", "Luoghi WAiNK", "Miejsca WAiNK",
     "Locais do WAiNK", "WAiNK konumları", "WAiNK 地点", "WAiNK 地點"},
    // 15 Underwater discoveries
    {"Знахідки під водою", "Unterwasserfunde", "Découvertes sous-marines", "Hallazgos submarinos",
     "Scoperte subacquee", "Podwodne znaleziska", "Descobertas subaquáticas", "Su altı keşifleri", "水下发现",
     "水下發現"},
    // 16 Magazines, books and comics
    {"Журнали, книжки й комікси", "Magazine, Bücher und Comics", "Magazines, livres et BD",
     "Revistas, libros y cómics", "Riviste, libri e fumetti", "Czasopisma, książki i komiksy",
     "Revistas, livros e quadrinhos", "Dergiler, kitaplar ve çizgi romanlar", "杂志、书籍与漫画",
     "雜誌、書籍與漫畫"},
    // 17 Meditation spots
    {"Місця для медитації", "Meditationsorte", "Lieux de méditation", "Lugares de meditación",
     "Luoghi di meditazione", "Miejsca medytacji", "Locais de meditação", "Meditasyon noktaları", "冥想地点",
     "冥想地點"},
    // 18 Cocaine flamingos
    {"Кокаїнові фламінго", "Kokain-Flamingos", "Flamants roses à la cocaïne", "Flamencos de cocaína",
     "Fenicotteri alla cocaina", "Kokainowe flamingi", "Flamingos de cocaína", "Kokain flamingoları",
     "可卡因火烈鸟", "古柯鹼紅鶴"},
    // 19 Unique playlists
    {"Особливі плейлисти", "Besondere Playlists", "Playlists uniques", "Listas de reproducción únicas",
     "Playlist uniche", "Wyjątkowe playlisty", "Playlists exclusivas", "Özel çalma listeleri", "独特歌单",
     "獨特歌單"},
    // 20 Styles discovered
    {"Стилі відкрито", "Entdeckte Stile", "Styles découverts", "Estilos descubiertos", "Stili scoperti",
     "Odkryte style", "Estilos descobertos", "Keşfedilen tarzlar", "已发现的风格", "已發現的風格"},
    // 21 Unique races won
    {"Перегони виграно", "Gewonnene einzigartige Rennen", "Courses uniques gagnées", "Carreras únicas ganadas",
     "Gare uniche vinte", "Wygrane unikalne wyścigi", "Corridas únicas vencidas", "Kazanılan özel yarışlar",
     "赢得的独特比赛", "贏得的獨特比賽"},
    // 22 Race challenge golds
    {"Золото в гоночних випробуваннях", "Gold bei Rennherausforderungen", "Or aux défis de course",
     "Oros en desafíos de carreras", "Ori nelle sfide di corsa", "Złoto w wyzwaniach wyścigowych",
     "Ouros em desafios de corrida", "Yarış görevlerinde altın", "竞速挑战金牌", "競速挑戰金牌"},
    // 23 Shooting range golds
    {"Золото в тирах", "Gold am Schießstand", "Or au stand de tir", "Oros en el campo de tiro",
     "Ori al poligono di tiro", "Złoto na strzelnicy", "Ouros no estande de tiro", "Atış poligonunda altın",
     "射击场金牌", "射擊場金牌"},
    // 24 Video games played
    {"Відеоігри", "Gespielte Videospiele", "Jeux vidéo joués", "Videojuegos jugados", "Videogiochi giocati",
     "Zagrane gry wideo", "Videogames jogados", "Oynanan video oyunları", "玩过的电子游戏", "玩過的電子遊戲"},
    // 25 Pool opponents beaten
    {"Суперники в більярді", "Besiegte Billardgegner", "Adversaires battus au billard",
     "Rivales de billar derrotados", "Avversari di biliardo battuti", "Pokonani rywale w bilardzie",
     "Adversários de sinuca derrotados", "Bilardoda yenilen rakipler", "击败的台球对手", "擊敗的撞球對手"},
    // 26 Mini golf courses
    {"Міні-гольф", "Minigolfbahnen", "Parcours de minigolf", "Campos de minigolf", "Percorsi di minigolf",
     "Pola do minigolfa", "Campos de minigolfe", "Mini golf parkurları", "迷你高尔夫球场", "迷你高爾夫球場"},
    // 27 Basketball hoops
    {"Баскетбольні кільця", "Basketballkörbe", "Paniers de basket", "Canastas de baloncesto",
     "Canestri da basket", "Kosze do koszykówki", "Cestas de basquete", "Basketbol potaları", "篮球筐", "籃球框"},
    // 28 Drone time trials
    {"Перегони дронів на час", "Drohnen-Zeitrennen", "Contre-la-montre en drone", "Contrarrelojes con dron",
     "Prove a tempo col drone", "Wyścigi dronów na czas", "Contrarrelógios de drone",
     "Dronla zamana karşı yarışlar", "无人机计时赛", "無人機計時賽"},
    // 29 Stunts
    {"Трюки", "Stunts", "Cascades", "Acrobacias", "Acrobazie", "Akrobacje", "Manobras", "Akrobasiler", "特技",
     "特技"},
    // 30 Challenges
    {"Випробування", "Herausforderungen", "Défis", "Desafíos", "Sfide", "Wyzwania", "Desafios",
     "Meydan okumalar", "挑战", "挑戰"},
    // 31 Bret's target decks
    {"Мішені Брета", "Brets Zielscheiben", "Cibles de Bret", "Dianas de Bret", "Bersagli di Bret", "Tarcze Breta",
     "Alvos do Bret", "Bret'in hedef tahtaları", "布雷特的靶子", "布雷特的靶子"},
    // 32 Vehicles scanned
    {"Машини відскановано", "Gescannte Fahrzeuge", "Véhicules scannés", "Vehículos escaneados",
     "Veicoli scansionati", "Zeskanowane pojazdy", "Veículos escaneados", "Taranan araçlar", "已扫描的车辆",
     "已掃描的車輛"},
    // 33 Standard weapons found
    {"Звичайну зброю знайдено", "Gefundene Standardwaffen", "Armes standard trouvées",
     "Armas estándar encontradas", "Armi standard trovate", "Znaleziona zwykła broń",
     "Armas padrão encontradas", "Bulunan standart silahlar", "已找到的标准武器", "已找到的標準武器"},
    // 34 Animals studied
    {"Тварин вивчено", "Erforschte Tiere", "Animaux étudiés", "Animales estudiados", "Animali studiati",
     "Zbadane zwierzęta", "Animais estudados", "İncelenen hayvanlar", "已研究的动物", "已研究的動物"},
};

}  // namespace ach
