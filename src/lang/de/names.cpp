// German edition columns of the lookup tables: response-code texts, country names
// and month names. Row order is fixed by codes.cpp; only the words live here.
// Texts are ISO 8859-1 bytes written as escapes; never UTF-8 here.
#include "lang/codes.h"

const char* const response_texts[response_count] = {
    "Unbekannter Antwort-Code",  // any other
    "Code 100 - Weiter",  // 100
    "Code 101 - Wechsel des Protokolls",  // 101
    "Code 200 - OK",  // 200
    "Code 201 - Erzeugt",  // 201
    "Code 202 - Angenommen",  // 202
    "Code 203 - Keine autorisierte Information",  // 203
    "Code 204 - Kein Inhalt",  // 204
    "Code 205 - Loesche Inhalt",  // 205
    "Code 206 - Unvollstaendiger Inhalt",  // 206
    "Code 300 - Mehrere Auswahlm\xf6glichkeiten",  // 300
    "Code 301 - Seite dauerhaft an anderer Stelle",  // 301
    "Code 302 - Seite an anderer Stelle gefunden",  // 302
    "Code 303 - Hole Seite von anderer Position",  // 303
    "Code 304 - Seite nicht geaendert",  // 304
    "Code 305 - Benutzung des Proxys erforderlich",  // 305
    "Code 307 - Seite vor\xfc" "bergehend an anderer Stelle",  // 307
    "Code 400 - Ungueltige Anfrage",  // 400
    "Code 401 - Nicht autorisierter Zugriff!",  // 401
    "Code 402 - Bezahlung erforderlich",  // 402
    "Code 403 - Zugriff nicht erlaubt!",  // 403
    "Code 404 - Seite nicht gefunden!",  // 404
    "Code 405 - Methode nicht erlaubt",  // 405
    "Code 406 - Nicht akzeptabel",  // 406
    "Code 407 - Proxy-Autorisierung erforderlich",  // 407
    "Code 408 - Zeit\xfc" "berschreitung durch Browser...",  // 408
    "Code 409 - Konflikt",  // 409
    "Code 410 - Verloren",  // 410
    "Code 411 - L\xe4ngenangabe erforderlich",  // 411
    "Code 412 - Fehlende Voraussetzung",  // 412
    "Code 413 - Request-Entity zu gro\xdf",  // 413
    "Code 414 - Request-URI zu lang",  // 414
    "Code 415 - Nicht unterst\xfctzter Medientyp",  // 415
    "Code 416 - Angegebener Bereich nicht in Ordnung",  // 416
    "Code 417 - Erwartung fehlgeschlagen",  // 417
    "Code 500 - Interner Server-Fehler (CGI?)",  // 500
    "Code 501 - Nicht implementiert",  // 501
    "Code 502 - Schlechtes Gateway",  // 502
    "Code 503 - Service nicht verf\xfcgbar",  // 503
    "Code 504 - Gateway Zeitueberschreitung...",  // 504
    "Code 505 - HTTP-Version wird nicht unterst\xfctzt",  // 505
};

const char* const country_names[country_count] = {
    "Unbekannte Adressen",  // 0 (none)
    "Firmen (COM)",  // 1 com
    "USA-Univers./Schulen",  // 2 edu
    "USA-Behoerden",  // 3 gov
    "Intern. Einrichtungen",  // 4 int
    "USA-Militaer",  // 5 mil
    "Netzwerke (NET)",  // 6 net
    "Organisationen (ORG)",  // 7 org
    "Alte Arpanet-Adressen",  // 8 arpa
    "NATO-Adressen",  // 9 nato
    "Andorra",  // 10 ad
    "Vereinigte Arabische Emirate",  // 11 ae
    "Afghanistan",  // 12 af
    "Antigua und Barbuda",  // 13 ag
    "Anguilla",  // 14 ai
    "Albanien",  // 15 al
    "Armenien",  // 16 am
    "Niederlaendische Antillen",  // 17 an
    "Angola",  // 18 ao
    "Antarktis",  // 19 aq
    "Argentinien",  // 20 ar
    "Amerikanisch-Samoa",  // 21 as
    "Oesterreich",  // 22 at
    "Australien",  // 23 au
    "Aruba",  // 24 aw
    "Aserbaidschan",  // 25 az
    "Bosnien und Herzegowina",  // 26 ba
    "Barbados",  // 27 bb
    "Bangladesch",  // 28 bd
    "Belgien",  // 29 be
    "Burkina Faso",  // 30 bf
    "Bulgarien",  // 31 bg
    "Bahrain",  // 32 bh
    "Burundi",  // 33 bi
    "Benin",  // 34 bj
    "Bermuda",  // 35 bm
    "Brunei Darussalam",  // 36 bn
    "Bolivien",  // 37 bo
    "Brasilien",  // 38 br
    "Bahamas",  // 39 bs
    "Bhutan",  // 40 bt
    "Bouvetinsel",  // 41 bv
    "Botswana",  // 42 bw
    "Weissrussland",  // 43 by
    "Belize",  // 44 bz
    "Kanada",  // 45 ca
    "Kokosinseln (Keeling)",  // 46 cc
    "Zentralafrikanische Republik",  // 47 cf
    "Kongo",  // 48 cg
    "Schweiz",  // 49 ch
    "Elfenbeinkueste",  // 50 ci
    "Cookinseln",  // 51 ck
    "Chile",  // 52 cl
    "Kamerun",  // 53 cm
    "China",  // 54 cn
    "Kolumbien",  // 55 co
    "Costa Rica",  // 56 cr
    "Tschechoslowakei",  // 57 cs
    "Kuba",  // 58 cu
    "Kap Verde",  // 59 cv
    "Weihnachtsinsel",  // 60 cx
    "Zypern",  // 61 cy
    "Tschechische Republik",  // 62 cz
    "Deutschland",  // 63 de
    "Dschibuti",  // 64 dj
    "Daenemark",  // 65 dk
    "Dominica",  // 66 dm
    "Dominikanische Republik",  // 67 do
    "Algerien",  // 68 dz
    "Ecuador",  // 69 ec
    "Estland",  // 70 ee
    "Aegypten",  // 71 eg
    "Westsahara",  // 72 eh
    "Eritrea",  // 73 er
    "Spanien",  // 74 es
    "Aethiopien",  // 75 et
    "Finnland",  // 76 fi
    "Fidschi",  // 77 fj
    "Falklandinseln (Malwinen)",  // 78 fk
    "Mikronesien",  // 79 fm
    "Faeroeer",  // 80 fo
    "Frankreich",  // 81 fr
    "Frankreich, Metropolitan",  // 82 fx
    "Gabun",  // 83 ga
    "Grossbritannien (alt)",  // 84 gb
    "Grenada",  // 85 gd
    "Georgien",  // 86 ge
    "Franzoesisch-Guayana",  // 87 gf
    "Ghana",  // 88 gh
    "Gibraltar",  // 89 gi
    "Groenland",  // 90 gl
    "Gambia",  // 91 gm
    "Guinea",  // 92 gn
    "Guadeloupe",  // 93 gp
    "Aequatorialguinea",  // 94 gq
    "Griechenland",  // 95 gr
    "Suedgeorgien und Suedl. Sandwichinseln",  // 96 gs
    "Guatemala",  // 97 gt
    "Guam",  // 98 gu
    "Guinea-Bissau",  // 99 gw
    "Guyana",  // 100 gy
    "Hongkong",  // 101 hk
    "Heard und McDonaldinseln",  // 102 hm
    "Honduras",  // 103 hn
    "Kroatien (Hrvatska)",  // 104 hr
    "Haiti",  // 105 ht
    "Ungarn",  // 106 hu
    "Indonesien",  // 107 id
    "Irland",  // 108 ie
    "Israel",  // 109 il
    "Indien",  // 110 in
    "Britisches Territorium im Indischen Ozean",  // 111 io
    "Irak",  // 112 iq
    "Iran",  // 113 ir
    "Island",  // 114 is
    "Italien",  // 115 it
    "Jamaika",  // 116 jm
    "Jordanien",  // 117 jo
    "Japan",  // 118 jp
    "Kenia",  // 119 ke
    "Kirgisistan",  // 120 kg
    "Kambodscha",  // 121 kh
    "Kiribati",  // 122 ki
    "Komoren",  // 123 km
    "St. Kitts und Nevis",  // 124 kn
    "Korea (Nord)",  // 125 kp
    "Korea (Sued)",  // 126 kr
    "Kuwait",  // 127 kw
    "Kaimaninseln",  // 128 ky
    "Kasachstan",  // 129 kz
    "Laos",  // 130 la
    "Libanon",  // 131 lb
    "St. Lucia",  // 132 lc
    "Liechtenstein",  // 133 li
    "Sri Lanka",  // 134 lk
    "Liberia",  // 135 lr
    "Lesotho",  // 136 ls
    "Litauen",  // 137 lt
    "Luxemburg",  // 138 lu
    "Lettland",  // 139 lv
    "Libyen",  // 140 ly
    "Marokko",  // 141 ma
    "Monaco",  // 142 mc
    "Moldawien",  // 143 md
    "Madagaskar",  // 144 mg
    "Marshallinseln",  // 145 mh
    "Mazedonien",  // 146 mk
    "Mali",  // 147 ml
    "Myanmar (Birma)",  // 148 mm
    "Mongolei",  // 149 mn
    "Macau",  // 150 mo
    "Noerdliche Marianen",  // 151 mp
    "Martinique",  // 152 mq
    "Mauretanien",  // 153 mr
    "Montserrat",  // 154 ms
    "Malta",  // 155 mt
    "Mauritius",  // 156 mu
    "Malediven",  // 157 mv
    "Malawi",  // 158 mw
    "Mexiko",  // 159 mx
    "Malaysia",  // 160 my
    "Mosambik",  // 161 mz
    "Namibia",  // 162 na
    "Neukaledonien",  // 163 nc
    "Niger",  // 164 ne
    "Norfolkinsel",  // 165 nf
    "Nigeria",  // 166 ng
    "Nicaragua",  // 167 ni
    "Niederlande",  // 168 nl
    "Norwegen",  // 169 no
    "Nepal",  // 170 np
    "Nauru",  // 171 nr
    "Neutrale Zone",  // 172 nt
    "Niue",  // 173 nu
    "Neuseeland (Aotearoa)",  // 174 nz
    "Oman",  // 175 om
    "Panama",  // 176 pa
    "Peru",  // 177 pe
    "Franzoesisch-Polynesien",  // 178 pf
    "Papua-Neuguinea",  // 179 pg
    "Philippinen",  // 180 ph
    "Pakistan",  // 181 pk
    "Polen",  // 182 pl
    "St. Pierre und Miquelon",  // 183 pm
    "Pitcairn",  // 184 pn
    "Puerto Rico",  // 185 pr
    "Portugal",  // 186 pt
    "Palau (Belau)",  // 187 pw
    "Paraguay",  // 188 py
    "Katar",  // 189 qa
    "Reunion",  // 190 re
    "Rumaenien",  // 191 ro
    "Russische Foederation",  // 192 ru
    "Ruanda",  // 193 rw
    "Saudi-Arabien",  // 194 sa
    "Solomonen",  // 195 sb
    "Seychellen",  // 196 sc
    "Sudan",  // 197 sd
    "Schweden",  // 198 se
    "Singapur",  // 199 sg
    "St. Helena",  // 200 sh
    "Slowenien",  // 201 si
    "Svalbard und Jan Mayen",  // 202 sj
    "Slowakei",  // 203 sk
    "Sierra Leone",  // 204 sl
    "San Marino",  // 205 sm
    "Senegal",  // 206 sn
    "Somalia",  // 207 so
    "Suriname",  // 208 sr
    "Sao Tome und Principe",  // 209 st
    "USSR (alt)",  // 210 su
    "El Salvador",  // 211 sv
    "Syrien",  // 212 sy
    "Swasiland",  // 213 sz
    "Turks- und Caicosinseln",  // 214 tc
    "Tschad",  // 215 td
    "Franzoesische Suedgebiete",  // 216 tf
    "Togo",  // 217 tg
    "Thailand",  // 218 th
    "Tadschikistan",  // 219 tj
    "Tokelau",  // 220 tk
    "Turkmenistan",  // 221 tm
    "Tunesien",  // 222 tn
    "Tonga",  // 223 to
    "Ost-Timor",  // 224 tp
    "Tuerkei",  // 225 tr
    "Trinidad und Tobago",  // 226 tt
    "Tuvalu",  // 227 tv
    "Taiwan",  // 228 tw
    "Tansania",  // 229 tz
    "Ukraine",  // 230 ua
    "Uganda (alt)",  // 231 ug
    "England",  // 232 uk
    "USA Inseln",  // 233 um
    "USA",  // 234 us
    "Uruguay",  // 235 uy
    "Usbekistan",  // 236 uz
    "Vatikanstadt (Heiliger Stuhl)",  // 237 va
    "St. Vincent und die Grenadinen",  // 238 vc
    "Venezuela",  // 239 ve
    "Jungferninseln (Britisch)",  // 240 vg
    "Jungferninseln (USA)",  // 241 vi
    "Vietnam",  // 242 vn
    "Vanuatu (Neue Hebriden)",  // 243 vu
    "Wallis und Futuna",  // 244 wf
    "Samoa",  // 245 ws
    "Jemen",  // 246 ye
    "Mayotte",  // 247 yt
    "Jugoslawien (Serbien)",  // 248 yu
    "Suedafrika",  // 249 za
    "Sambia",  // 250 zm
    "Zaire",  // 251 zr
    "Simbabwe",  // 252 zw
};

const char* const month_abbrev[12] = {
    "Jan", "Feb", "Mar", "Apr", "Mai", "Jun",
    "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};

const char* const month_name[12] = {
    "Januar", "Februar", "Maerz", "April", "Mai", "Juni",
    "Juli", "August", "September", "Oktober", "November", "Dezember"};
