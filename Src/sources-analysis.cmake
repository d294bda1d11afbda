# Analysis text, audio import, preferences and the source-settings dialog (paths relative to Src/).
list(APPEND BRINDLE_ANALYSIS_SOURCES
  Preferences.cpp
  F65SetupDialog.cpp
  SourceSettingsDialog.cpp
  SourceSettingsDialogPreview.cpp
  AudioImport.cpp
  Analysis.cpp
)
list(APPEND BRINDLE_ANALYSIS_LIBRARIES zelui)
