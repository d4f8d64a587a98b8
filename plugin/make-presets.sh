#!/bin/sh
# Writes the bundle's presets: one per example design, whose state holds the
# design's text exactly as its file does (backslashes, quotes and carriage
# returns escaped for Turtle).
#   make-presets.sh PLUGIN_URI OUTPUT DESIGN.tnw...
set -eu
uri=$1
output=$2
shift 2
{
  printf '@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n'
  printf '@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n'
  printf '@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n'
  printf '@prefix state: <http://lv2plug.in/ns/ext/state#> .\n'
  for design in "$@"; do
    name=$(basename "$design" .tnw)
    label=$(printf '%s' "$name" | sed 's/-/ /g; s/^./\U&/')
    printf '\n<%s/presets#%s>\n' "$uri" "$name"
    printf '    a pset:Preset ;\n'
    printf '    lv2:appliesTo <%s> ;\n' "$uri"
    printf '    rdfs:label "%s" ;\n' "$label"
    printf '    state:state [\n'
    printf '        <%s#designText> """' "$uri"
    sed 's/\\/\\\\/g; s/"/\\"/g; s/\r/\\r/g' "$design"
    printf '"""\n    ] .\n'
  done
} > "$output.new"
mv "$output.new" "$output"
