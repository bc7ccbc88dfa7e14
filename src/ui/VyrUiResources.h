/* The ids of the user interface's resources: the dialog templates, their
   controls and the zoom icons. Read by the resource script (vyrvs.rc) and
   by the dialogs, so it holds macros alone. */
#pragma once

#define IDD_VYR_CONTINUE_SCAN_BOX 102
#define IDD_VYR_PRESCAN 103
#define IDI_VYR_ZOOM_IN 105
#define IDI_VYR_ZOOM_OUT 106

/* The prescan dialog (template 103). */
#define IDC_PRESCAN_IMAGE 1000
#define IDC_PRESCAN_BRIGHTNESS_EDIT 1001
#define IDC_PRESCAN_DESCRIPTION 1002
#define IDC_PRESCAN_SAVE 1003
#define IDC_PRESCAN_BRIGHTNESS_LABEL 1004
#define IDC_PRESCAN_CONTRAST_EDIT 1005
#define IDC_PRESCAN_CONTRAST_LABEL 1006
#define IDC_PRESCAN_BRIGHTNESS_SLIDER 1007
#define IDC_PRESCAN_BRIGHTNESS_SPIN 1008
#define IDC_PRESCAN_CONTRAST_SLIDER 1009
#define IDC_PRESCAN_CONTRAST_SPIN 1010
#define IDC_PRESCAN_ZOOM_OUT 1015
#define IDC_PRESCAN_ZOOM_IN 1016

/* The continue-scan box (template 102). */
#define IDC_MSGBOX_TEXT 1012
#define IDC_MSGBOX_FIRST 1013
#define IDC_MSGBOX_SECOND 1014

/* The decorated push button of the control library. */
#define VYR_DECORATED_BUTTON_CLASS "VyrDecoratedButtonClass"
