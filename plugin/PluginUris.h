#pragma once

// The URIs the plugin speaks, mapped once to the host's numbers when the
// plugin is made.

#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#define TONALIS1_PLUGIN_URI "https://tonalis.org/plugins/tonalis1"
// The design file: the parameter a host shows as a file chooser.
#define TONALIS1_DESIGN_URI TONALIS1_PLUGIN_URI "#design"
// The design's text, kept in the plugin's state.
#define TONALIS1_DESIGN_TEXT_URI TONALIS1_PLUGIN_URI "#designText"

struct PluginUris {
    explicit PluginUris(const LV2_URID_Map& map)
        : atomBlank(map.map(map.handle, LV2_ATOM__Blank)),
          atomObject(map.map(map.handle, LV2_ATOM__Object)),
          atomPath(map.map(map.handle, LV2_ATOM__Path)),
          atomResource(map.map(map.handle, LV2_ATOM__Resource)),
          atomSequence(map.map(map.handle, LV2_ATOM__Sequence)),
          atomString(map.map(map.handle, LV2_ATOM__String)),
          atomUrid(map.map(map.handle, LV2_ATOM__URID)),
          midiEvent(map.map(map.handle, LV2_MIDI__MidiEvent)),
          patchGet(map.map(map.handle, LV2_PATCH__Get)),
          patchSet(map.map(map.handle, LV2_PATCH__Set)),
          patchProperty(map.map(map.handle, LV2_PATCH__property)),
          patchValue(map.map(map.handle, LV2_PATCH__value)),
          design(map.map(map.handle, TONALIS1_DESIGN_URI)),
          designText(map.map(map.handle, TONALIS1_DESIGN_TEXT_URI))
    {
    }

    LV2_URID atomBlank;
    LV2_URID atomObject;
    LV2_URID atomPath;
    LV2_URID atomResource;
    LV2_URID atomSequence;
    LV2_URID atomString;
    LV2_URID atomUrid;
    LV2_URID midiEvent;
    LV2_URID patchGet;
    LV2_URID patchSet;
    LV2_URID patchProperty;
    LV2_URID patchValue;
    LV2_URID design;
    LV2_URID designText;
};
