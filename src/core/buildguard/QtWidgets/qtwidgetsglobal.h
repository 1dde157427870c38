// Placed ahead of Qt's own headers on the core's include path: any Qt Widgets header
// pulled into lanvira_core stops the build here.
#error "lanvira_core must not include Qt Widgets headers; dialogs belong in src/ui"
