// English edition columns of the lookup tables: response-code texts, country names
// and month names. Row order is fixed by codes.cpp; only the words live here.
#include "lang/codes.h"

const char* const response_texts[response_count] = {
    "Undefined response code",  // any other
    "Code 100 - Continue",  // 100
    "Code 101 - Switching Protocols",  // 101
    "Code 200 - OK",  // 200
    "Code 201 - Created",  // 201
    "Code 202 - Accepted",  // 202
    "Code 203 - Non-Authoritative Information",  // 203
    "Code 204 - No Content",  // 204
    "Code 205 - Reset Content",  // 205
    "Code 206 - Partial Content",  // 206
    "Code 300 - Multiple Choices",  // 300
    "Code 301 - Moved Permanently",  // 301
    "Code 302 - Found",  // 302
    "Code 303 - See Other",  // 303
    "Code 304 - Not Modified",  // 304
    "Code 305 - Use Proxy",  // 305
    "Code 307 - Moved Temporarily",  // 307
    "Code 400 - Bad Request",  // 400
    "Code 401 - Unauthorized",  // 401
    "Code 402 - Payment Required",  // 402
    "Code 403 - Forbidden",  // 403
    "Code 404 - Not Found",  // 404
    "Code 405 - Method Not Allowed",  // 405
    "Code 406 - Not Acceptable",  // 406
    "Code 407 - Proxy Authentication Required",  // 407
    "Code 408 - Request Timeout",  // 408
    "Code 409 - Conflict",  // 409
    "Code 410 - Gone",  // 410
    "Code 411 - Length Required",  // 411
    "Code 412 - Precondition Failed",  // 412
    "Code 413 - Request Entity Too Large",  // 413
    "Code 414 - Request-URI Too Long",  // 414
    "Code 415 - Unsupported Media Type",  // 415
    "Code 416 - Requested Range Not Satisfiable",  // 416
    "Code 417 - Expectation Failed",  // 417
    "Code 500 - Internal Server Error",  // 500
    "Code 501 - Not Implemented",  // 501
    "Code 502 - Bad Gateway",  // 502
    "Code 503 - Service Unavailable",  // 503
    "Code 504 - Gateway Timeout",  // 504
    "Code 505 - HTTP Version Not Supported",  // 505
};

const char* const country_names[country_count] = {
    "Unresolved/Unknown",  // 0 (none)
    "US Commercial",  // 1 com
    "US Educational",  // 2 edu
    "US Government",  // 3 gov
    "International (int)",  // 4 int
    "US Military",  // 5 mil
    "Network",  // 6 net
    "Non-Profit Organization",  // 7 org
    "Old style Arpanet (arpa)",  // 8 arpa
    "Nato field (nato)",  // 9 nato
    "Andorra",  // 10 ad
    "United Arab Emirates",  // 11 ae
    "Afghanistan",  // 12 af
    "Antigua and Barbuda",  // 13 ag
    "Anguilla",  // 14 ai
    "Albania",  // 15 al
    "Armenia",  // 16 am
    "Netherlands Antilles",  // 17 an
    "Angola",  // 18 ao
    "Antarctica",  // 19 aq
    "Argentina",  // 20 ar
    "American Samoa",  // 21 as
    "Austria",  // 22 at
    "Australia",  // 23 au
    "Aruba",  // 24 aw
    "Azerbaijan",  // 25 az
    "Bosnia and Herzegovina",  // 26 ba
    "Barbados",  // 27 bb
    "Bangladesh",  // 28 bd
    "Belgium",  // 29 be
    "Burkina Faso",  // 30 bf
    "Bulgaria",  // 31 bg
    "Bahrain",  // 32 bh
    "Burundi",  // 33 bi
    "Benin",  // 34 bj
    "Bermuda",  // 35 bm
    "Brunei Darussalam",  // 36 bn
    "Bolivia",  // 37 bo
    "Brazil",  // 38 br
    "Bahamas",  // 39 bs
    "Bhutan",  // 40 bt
    "Bouvet Island",  // 41 bv
    "Botswana",  // 42 bw
    "Belarus",  // 43 by
    "Belize",  // 44 bz
    "Canada",  // 45 ca
    "Cocos (Keeling) Islands",  // 46 cc
    "Central African Republic",  // 47 cf
    "Congo",  // 48 cg
    "Switzerland",  // 49 ch
    "Cote D'Ivoire (Ivory Coast)",  // 50 ci
    "Cook Islands",  // 51 ck
    "Chile",  // 52 cl
    "Cameroon",  // 53 cm
    "China",  // 54 cn
    "Colombia",  // 55 co
    "Costa Rica",  // 56 cr
    "Czechoslovakia (former)",  // 57 cs
    "Cuba",  // 58 cu
    "Cape Verde",  // 59 cv
    "Christmas Island",  // 60 cx
    "Cyprus",  // 61 cy
    "Czech Republic",  // 62 cz
    "Germany",  // 63 de
    "Djibouti",  // 64 dj
    "Denmark",  // 65 dk
    "Dominica",  // 66 dm
    "Dominican Republic",  // 67 do
    "Algeria",  // 68 dz
    "Ecuador",  // 69 ec
    "Estonia",  // 70 ee
    "Egypt",  // 71 eg
    "Western Sahara",  // 72 eh
    "Eritrea",  // 73 er
    "Spain",  // 74 es
    "Ethiopia",  // 75 et
    "Finland",  // 76 fi
    "Fiji",  // 77 fj
    "Falkland Islands (Malvinas)",  // 78 fk
    "Micronesia",  // 79 fm
    "Faroe Islands",  // 80 fo
    "France",  // 81 fr
    "France, Metropolitan",  // 82 fx
    "Gabon",  // 83 ga
    "Great Britain (UK)",  // 84 gb
    "Grenada",  // 85 gd
    "Georgia",  // 86 ge
    "French Guiana",  // 87 gf
    "Ghana",  // 88 gh
    "Gibraltar",  // 89 gi
    "Greenland",  // 90 gl
    "Gambia",  // 91 gm
    "Guinea",  // 92 gn
    "Guadeloupe",  // 93 gp
    "Equatorial Guinea",  // 94 gq
    "Greece",  // 95 gr
    "S. Georgia and S. Sandwich Isls.",  // 96 gs
    "Guatemala",  // 97 gt
    "Guam",  // 98 gu
    "Guinea-Bissau",  // 99 gw
    "Guyana",  // 100 gy
    "Hong Kong",  // 101 hk
    "Heard and McDonald Islands",  // 102 hm
    "Honduras",  // 103 hn
    "Croatia (Hrvatska)",  // 104 hr
    "Haiti",  // 105 ht
    "Hungary",  // 106 hu
    "Indonesia",  // 107 id
    "Ireland",  // 108 ie
    "Israel",  // 109 il
    "India",  // 110 in
    "British Indian Ocean Territory",  // 111 io
    "Iraq",  // 112 iq
    "Iran",  // 113 ir
    "Iceland",  // 114 is
    "Italy",  // 115 it
    "Jamaica",  // 116 jm
    "Jordan",  // 117 jo
    "Japan",  // 118 jp
    "Kenya",  // 119 ke
    "Kyrgyzstan",  // 120 kg
    "Cambodia",  // 121 kh
    "Kiribati",  // 122 ki
    "Comoros",  // 123 km
    "Saint Kitts and Nevis",  // 124 kn
    "Korea (North)",  // 125 kp
    "Korea (South)",  // 126 kr
    "Kuwait",  // 127 kw
    "Cayman Islands",  // 128 ky
    "Kazakhstan",  // 129 kz
    "Laos",  // 130 la
    "Lebanon",  // 131 lb
    "Saint Lucia",  // 132 lc
    "Liechtenstein",  // 133 li
    "Sri Lanka",  // 134 lk
    "Liberia",  // 135 lr
    "Lesotho",  // 136 ls
    "Lithuania",  // 137 lt
    "Luxembourg",  // 138 lu
    "Latvia",  // 139 lv
    "Libya",  // 140 ly
    "Morocco",  // 141 ma
    "Monaco",  // 142 mc
    "Moldova",  // 143 md
    "Madagascar",  // 144 mg
    "Marshall Islands",  // 145 mh
    "Macedonia",  // 146 mk
    "Mali",  // 147 ml
    "Myanmar",  // 148 mm
    "Mongolia",  // 149 mn
    "Macau",  // 150 mo
    "Northern Mariana Islands",  // 151 mp
    "Martinique",  // 152 mq
    "Mauritania",  // 153 mr
    "Montserrat",  // 154 ms
    "Malta",  // 155 mt
    "Mauritius",  // 156 mu
    "Maldives",  // 157 mv
    "Malawi",  // 158 mw
    "Mexico",  // 159 mx
    "Malaysia",  // 160 my
    "Mozambique",  // 161 mz
    "Namibia",  // 162 na
    "New Caledonia",  // 163 nc
    "Niger",  // 164 ne
    "Norfolk Island",  // 165 nf
    "Nigeria",  // 166 ng
    "Nicaragua",  // 167 ni
    "Netherlands",  // 168 nl
    "Norway",  // 169 no
    "Nepal",  // 170 np
    "Nauru",  // 171 nr
    "Neutral Zone",  // 172 nt
    "Niue",  // 173 nu
    "New Zealand (Aotearoa)",  // 174 nz
    "Oman",  // 175 om
    "Panama",  // 176 pa
    "Peru",  // 177 pe
    "French Polynesia",  // 178 pf
    "Papua New Guinea",  // 179 pg
    "Philippines",  // 180 ph
    "Pakistan",  // 181 pk
    "Poland",  // 182 pl
    "St. Pierre and Miquelon",  // 183 pm
    "Pitcairn",  // 184 pn
    "Puerto Rico",  // 185 pr
    "Portugal",  // 186 pt
    "Palau",  // 187 pw
    "Paraguay",  // 188 py
    "Qatar",  // 189 qa
    "Reunion",  // 190 re
    "Romania",  // 191 ro
    "Russian Federation",  // 192 ru
    "Rwanda",  // 193 rw
    "Saudi Arabia",  // 194 sa
    "Solomon Islands",  // 195 sb
    "Seychelles",  // 196 sc
    "Sudan",  // 197 sd
    "Sweden",  // 198 se
    "Singapore",  // 199 sg
    "St. Helena",  // 200 sh
    "Slovenia",  // 201 si
    "Svalbard and Jan Mayen Islands",  // 202 sj
    "Slovak Republic",  // 203 sk
    "Sierra Leone",  // 204 sl
    "San Marino",  // 205 sm
    "Senegal",  // 206 sn
    "Somalia",  // 207 so
    "Suriname",  // 208 sr
    "Sao Tome and Principe",  // 209 st
    "USSR (former)",  // 210 su
    "El Salvador",  // 211 sv
    "Syria",  // 212 sy
    "Swaziland",  // 213 sz
    "Turks and Caicos Islands",  // 214 tc
    "Chad",  // 215 td
    "French Southern Territories",  // 216 tf
    "Togo",  // 217 tg
    "Thailand",  // 218 th
    "Tajikistan",  // 219 tj
    "Tokelau",  // 220 tk
    "Turkmenistan",  // 221 tm
    "Tunisia",  // 222 tn
    "Tonga",  // 223 to
    "East Timor",  // 224 tp
    "Turkey",  // 225 tr
    "Trinidad and Tobago",  // 226 tt
    "Tuvalu",  // 227 tv
    "Taiwan",  // 228 tw
    "Tanzania",  // 229 tz
    "Ukraine",  // 230 ua
    "Uganda",  // 231 ug
    "United Kingdom",  // 232 uk
    "US Minor Outlying Islands",  // 233 um
    "United States",  // 234 us
    "Uruguay",  // 235 uy
    "Uzbekistan",  // 236 uz
    "Vatican City State (Holy See)",  // 237 va
    "Saint Vincent and the Grenadines",  // 238 vc
    "Venezuela",  // 239 ve
    "Virgin Islands (British)",  // 240 vg
    "Virgin Islands (U.S.)",  // 241 vi
    "Viet Nam",  // 242 vn
    "Vanuatu",  // 243 vu
    "Wallis and Futuna Islands",  // 244 wf
    "Samoa",  // 245 ws
    "Yemen",  // 246 ye
    "Mayotte",  // 247 yt
    "Yugoslavia",  // 248 yu
    "South Africa",  // 249 za
    "Zambia",  // 250 zm
    "Zaire",  // 251 zr
    "Zimbabwe",  // 252 zw
};

const char* const month_abbrev[12] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* const month_name[12] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};
