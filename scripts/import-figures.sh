#!/usr/bin/env bash
# The figures of Import Sound, instrument by instrument: single notes played
# by fluidsynth from the FluidR3 General MIDI SoundFont (fluid-soundfont-gm)
# and plucked strings from sox's synth, each imported by tonalis1-render.
# Prints a Markdown table: how close each design comes (match = 1 - SC,
# LSD5K) and how far its fundamental lies from the note played, then the
# medians.
#   scripts/import-figures.sh [PATH/TO/tonalis1-render]
set -euo pipefail

render=${1:-build/cli/tonalis1-render}
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
for tool in fluidsynth sox awk; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/setup.sh test installs it)" >&2; exit 1; }
done
[ -r "$font" ] || { echo "$font is missing (scripts/setup.sh test installs fluid-soundfont-gm)" >&2; exit 1; }
[ -x "$render" ] || { echo "$render is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A MIDI file of one note: program, key, velocity 100, held 1.5 s.
midi_note() {
  local program=$1 key=$2 file=$3
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x10' > "$file"
  printf "\\x00\\xc0\\x$(printf %02x "$program")\\x00\\x90\\x$(printf %02x "$key")\\x64" >> "$file"
  printf "\\x8b\\x20\\x80\\x$(printf %02x "$key")\\x00\\x00\\xff\\x2f\\x00" >> "$file"
}

# name, General MIDI program, MIDI key
instruments=(
  "Acoustic grand piano:0:60" "Acoustic grand piano:0:48" "Electric piano:4:60" "Harpsichord:6:60"
  "Celesta:8:72" "Music box:10:72" "Vibraphone:11:72" "Marimba:12:60" "Xylophone:13:72"
  "Church organ:19:48" "Accordion:21:60" "Nylon guitar:24:52" "Steel guitar:25:55"
  "Clean electric guitar:27:57" "Acoustic bass:32:40" "Electric bass:33:40" "Violin:40:67" "Viola:41:60"
  "Cello:42:48" "Contrabass:43:40" "Pizzicato strings:45:60" "Harp:46:60" "Timpani:47:45"
  "Trumpet:56:60" "Trombone:57:48" "Tuba:58:36" "French horn:60:53" "Alto sax:65:61" "Oboe:68:69"
  "Bassoon:70:48" "Clarinet:71:62" "Flute:73:72" "Recorder:74:72" "Pan flute:75:67"
  "Sitar:104:60" "Banjo:105:60" "Kalimba:108:72"
)

note_name() {
  local names=(C C# D D# E F F# G G# A A# B)
  echo "${names[$(( $1 % 12 ))]}$(( $1 / 12 - 1 ))"
}

import_row() {
  local name=$1 note=$2 hz=$3 sound=$4
  local out
  out=$("$render" --import "$sound" --save-patch "$work/design.tnw" 2> /dev/null)
  echo "$out" | awk -v name="$name" -v note="$note" -v hz="$hz" '
    /^Imported/ { partials = $(NF - 4) }
    /^SC / { sc = $2 + 0; lsd = $4 + 0; f0 = $7 + 0 }
    END { printf "| %s | %s | %d %% | %.3f | %.1f dB | %+.1f | %d |\n", name, note, (1 - sc) * 100 + 0.5, sc, lsd,
                 1200 * log(f0 / hz) / log(2), partials }'
}

echo "| Sound | Note | Match | SC | LSD5K | Fundamental, cents off | Partials |"
echo "|---|---|---|---|---|---|---|"
{
  for entry in "${instruments[@]}"; do
    IFS=: read -r name program key <<< "$entry"
    midi_note "$program" "$key" "$work/note.mid"
    fluidsynth -ni -q -F "$work/note.wav" -T wav -r 44100 -R 0 -C 0 -g 1.0 "$font" "$work/note.mid" < /dev/null > /dev/null 2>&1
    hz=$(awk -v k="$key" 'BEGIN { printf "%.4f", 440 * 2 ^ ((k - 69) / 12) }')
    import_row "$name (FluidR3)" "$(note_name "$key")" "$hz" "$work/note.wav"
  done
  for key in 45 57; do
    hz=$(awk -v k="$key" 'BEGIN { printf "%.4f", 440 * 2 ^ ((k - 69) / 12) }')
    sox -n -r 44100 "$work/pluck.wav" synth 1.5 pluck "$hz"
    import_row "Plucked string (sox)" "$(note_name "$key")" "$hz" "$work/pluck.wav"
  done
} | tee "$work/rows"
awk -F'|' '{ sc[NR] = $5 + 0; lsd[NR] = $6 + 0; off = $7 + 0; if (off < 0) off = -off; if (off > worst) worst = off }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
  END { n = NR; for (i = 1; i <= n; i++) if (sc[i] > most) most = sc[i]
        printf "\nMedian over %d sounds: SC %.3f (match %d %%), LSD5K %.1f dB; largest SC %.3f; fundamental at most %.1f cents off\n",
               n, median(sc, n), (1 - median(sc, n)) * 100 + 0.5, median(lsd, n), most, worst }' "$work/rows"
