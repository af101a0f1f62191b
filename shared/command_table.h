// The command table: the 604 keywords whose positions are the command ids, the contract between
// the converter's compiled scripts and both engines. One entry a line:
//   X(id, keyword, fewest parameters, most parameters (255: no limit), allowed before
//     create_window)
// Ids must stay in this order for ever: compiled scripts carry them.
#pragma once
#include <cstdint>

// Turns one list of command rows into whatever a caller needs: the caller passes a macro taking
// five arguments, and each row expands through it. The enum below is built this way, while
// kCommandTable holds the names and limits that the two lookup functions read by id. The keyword
// is a bare token, not a string, so the passed macro has to paste it or stringise it. Group
// headings use block comments because a line comment would run on through the backslashes and
// swallow the rows after it. A row without its backslash ends the macro there; the last row has
// none, so appending means adding one to it.
#define QV_COMMAND_LIST(X)                                 \
    /* variables, calc and the numeric functions */        \
    X(0, value, 1, 255, 1)                                 \
    X(1, global_value, 1, 255, 1)                          \
    X(2, local_value, 1, 255, 1)                           \
    X(3, string, 1, 255, 1)                                \
    X(4, global_string, 1, 255, 1)                         \
    X(5, local_string, 1, 255, 1)                          \
    X(6, variable_search, 2, 2, 1)                         \
    X(7, calc, 1, 1, 1)                                    \
    X(8, text_string, 2, 255, 1)                           \
    X(9, rand, 3, 3, 1)                                    \
    X(10, sin, 2, 2, 1)                                    \
    X(11, cos, 2, 2, 1)                                    \
    X(12, atan, 3, 3, 1)                                   \
    X(13, to_integer, 1, 1, 1)                             \
    X(14, variable_release, 1, 255, 1)                     \
    /* texts and the default text style */                 \
    X(15, text, 1, 255, 0)                                 \
    X(16, text_form, 1, 1, 0)                              \
    X(17, default_text_form, 1, 1, 0)                      \
    X(18, text_arrangement, 1, 1, 0)                       \
    X(19, default_text_arrangement, 1, 1, 0)               \
    X(20, text_force_view_key, 2, 255, 0)                  \
    X(21, text_force_view_key_delete, 1, 255, 0)           \
    X(22, text_force_view_key_interval, 2, 2, 0)           \
    X(23, text_force_view_key_on, 0, 0, 0)                 \
    X(24, text_force_view_key_off, 0, 0, 0)                \
    X(25, text_wait_key, 2, 255, 0)                        \
    X(26, text_wait_key_delete, 1, 255, 0)                 \
    X(27, text_wait_key_on, 0, 0, 0)                       \
    X(28, text_wait_key_off, 0, 0, 0)                      \
    X(29, text_font, 2, 3, 0)                              \
    X(30, default_text_font, 2, 3, 0)                      \
    X(31, text_font_face, 1, 1, 0)                         \
    X(32, default_text_font_face, 1, 1, 0)                 \
    X(33, text_font_size, 1, 1, 0)                         \
    X(34, default_text_font_size, 1, 1, 0)                 \
    X(35, text_font_color, 3, 3, 0)                        \
    X(36, default_text_font_color, 3, 3, 0)                \
    X(37, text_font_alpha, 1, 1, 0)                        \
    X(38, default_text_font_alpha, 1, 1, 0)                \
    X(39, text_font_bold_italic, 1, 1, 0)                  \
    X(40, default_text_font_bold_italic, 1, 1, 0)          \
    X(41, text_font_antialias_on, 0, 0, 0)                 \
    X(42, default_text_font_antialias_on, 0, 0, 0)         \
    X(43, text_font_antialias_off, 0, 0, 0)                \
    X(44, default_text_font_antialias_off, 0, 0, 0)        \
    X(45, text_shadow_color, 3, 3, 0)                      \
    X(46, default_text_shadow_color, 3, 3, 0)              \
    X(47, text_shadow_alpha, 1, 1, 0)                      \
    X(48, default_text_shadow_alpha, 1, 1, 0)              \
    X(49, text_ruby_font, 2, 3, 0)                         \
    X(50, default_text_ruby_font, 2, 3, 0)                 \
    X(51, text_ruby_face, 1, 1, 0)                         \
    X(52, default_text_ruby_face, 1, 1, 0)                 \
    X(53, text_ruby_size, 1, 1, 0)                         \
    X(54, default_text_ruby_size, 1, 1, 0)                 \
    X(55, text_ruby_color, 3, 3, 0)                        \
    X(56, default_text_ruby_color, 3, 3, 0)                \
    X(57, text_ruby_alpha, 1, 1, 0)                        \
    X(58, default_text_ruby_alpha, 1, 1, 0)                \
    X(59, text_ruby_bold_italic, 1, 1, 0)                  \
    X(60, default_text_ruby_bold_italic, 1, 1, 0)          \
    X(61, text_ruby_antialias_on, 0, 0, 0)                 \
    X(62, default_text_ruby_antialias_on, 0, 0, 0)         \
    X(63, text_ruby_antialias_off, 0, 0, 0)                \
    X(64, default_text_ruby_antialias_off, 0, 0, 0)        \
    X(65, text_ruby_arrangement, 1, 1, 0)                  \
    X(66, default_text_ruby_arrangement, 1, 1, 0)          \
    X(67, text_ruby_shadow_color, 3, 3, 0)                 \
    X(68, default_text_ruby_shadow_color, 3, 3, 0)         \
    X(69, text_ruby_shadow_alpha, 1, 1, 0)                 \
    X(70, default_text_ruby_shadow_alpha, 1, 1, 0)         \
    X(71, text_ruby_shadow_position, 2, 2, 0)              \
    X(72, default_text_ruby_shadow_position, 2, 2, 0)      \
    X(73, text_ruby_on, 0, 0, 0)                           \
    X(74, text_ruby_all_on, 0, 0, 0)                       \
    X(75, default_text_ruby_on, 0, 0, 0)                   \
    X(76, text_ruby_off, 0, 0, 0)                          \
    X(77, text_ruby_all_off, 0, 0, 0)                      \
    X(78, default_text_ruby_off, 0, 0, 0)                  \
    X(79, text_proportional, 0, 0, 0)                      \
    X(80, default_text_proportional, 0, 0, 0)              \
    X(81, text_typewriter, 0, 0, 0)                        \
    X(82, default_text_typewriter, 0, 0, 0)                \
    X(83, text_chara_space, 1, 1, 0)                       \
    X(84, default_text_chara_space, 1, 1, 0)               \
    X(85, text_line_space, 1, 1, 0)                        \
    X(86, default_text_line_space, 1, 1, 0)                \
    X(87, text_auto_line_space, 1, 1, 0)                   \
    X(88, default_text_auto_line_space, 1, 1, 0)           \
    X(89, text_auto_line_resize_on, 0, 0, 0)               \
    X(90, default_text_auto_line_resize_on, 0, 0, 0)       \
    X(91, text_auto_line_resize_off, 0, 0, 0)              \
    X(92, default_text_auto_line_resize_off, 0, 0, 0)      \
    X(93, text_force_zenkaku_on, 0, 0, 0)                  \
    X(94, default_text_force_zenkaku_on, 0, 0, 0)          \
    X(95, text_force_zenkaku_off, 0, 0, 0)                 \
    X(96, default_text_force_zenkaku_off, 0, 0, 0)         \
    X(97, text_force_new_line_on, 0, 0, 0)                 \
    X(98, default_text_force_new_line_on, 0, 0, 0)         \
    X(99, text_force_new_line_off, 0, 0, 0)                \
    X(100, default_text_force_new_line_off, 0, 0, 0)       \
    X(101, text_speed, 1, 1, 0)                            \
    X(102, default_text_speed, 1, 1, 0)                    \
    X(103, text_interval, 1, 1, 0)                         \
    X(104, default_text_interval, 1, 1, 0)                 \
    X(105, text_line_size, 1, 1, 0)                        \
    X(106, default_text_line_size, 1, 1, 0)                \
    X(107, text_hyphenation_on, 1, 255, 0)                 \
    X(108, default_text_hyphenation_on, 1, 255, 0)         \
    X(109, text_hyphenation_off, 1, 255, 0)                \
    X(110, default_text_hyphenation_off, 1, 255, 0)        \
    X(111, text_hyphenation_str_set, 0, 255, 0)            \
    X(112, default_text_hyphenation_str_set, 0, 255, 0)    \
    X(113, text_hyphenation_str_add, 0, 255, 0)            \
    X(114, default_text_hyphenation_str_add, 0, 255, 0)    \
    X(115, text_hyphenation_str_delete, 0, 255, 0)         \
    X(116, default_text_hyphenation_str_delete, 0, 255, 0) \
    X(117, text_hyphenation_size, 0, 255, 0)               \
    X(118, default_text_hyphenation_size, 0, 255, 0)       \
    X(119, text_tab_size, 1, 1, 0)                         \
    X(120, default_text_tab_size, 1, 1, 0)                 \
    X(121, text_top_indent, 1, 1, 0)                       \
    X(122, default_text_top_indent, 1, 1, 0)               \
    X(123, text_next_indent, 1, 1, 0)                      \
    X(124, default_text_next_indent, 1, 1, 0)              \
    X(125, text_skip_space_on, 0, 0, 0)                    \
    X(126, default_text_skip_space_on, 0, 0, 0)            \
    X(127, text_skip_space_off, 0, 0, 0)                   \
    X(128, default_text_skip_space_off, 0, 0, 0)           \
    X(129, text_position, 2, 2, 0)                         \
    X(130, text_shadow_position, 2, 2, 0)                  \
    X(131, default_text_shadow_position, 2, 2, 0)          \
    X(132, text_angle, 3, 3, 0)                            \
    X(133, default_text_angle, 3, 3, 0)                    \
    X(134, text_end_position, 2, 2, 0)                     \
    X(135, text_click_wait_image_type, 1, 1, 0)            \
    X(136, default_text_click_wait_image_type, 1, 1, 0)    \
    /* click-wait icon */                                  \
    X(137, click_wait_image, 0, 255, 0)                    \
    X(138, click_wait_position_type, 0, 255, 0)            \
    X(139, click_wait_position, 0, 255, 0)                 \
    X(140, click_wait_play_number, 0, 255, 0)              \
    X(141, click_wait_show_alpha, 0, 255, 0)               \
    X(142, click_wait_hide_alpha, 0, 255, 0)               \
    X(143, click_wait_show_fade_time, 0, 255, 0)           \
    X(144, click_wait_hide_fade_time, 0, 255, 0)           \
    /* text log */                                         \
    X(145, text_log_on, 0, 0, 0)                           \
    X(146, text_log_off, 0, 0, 0)                          \
    X(147, text_log_get_text, 2, 2, 0)                     \
    X(148, text_log_get_voice, 2, 2, 0)                    \
    X(149, text_log_size, 1, 1, 0)                         \
    X(150, text_log_now_size, 1, 1, 0)                     \
    /* layers */                                           \
    X(151, layer, 2, 7, 0)                                 \
    X(152, rect_layer, 3, 7, 0)                            \
    X(153, copy_layer, 3, 7, 0)                            \
    X(154, screen_copy_layer, 2, 2, 0)                     \
    X(155, layer_show, 2, 6, 0)                            \
    X(156, layer_hide, 1, 2, 0)                            \
    X(157, layer_color_fill, 4, 9, 0)                      \
    X(158, layer_rotate, 2, 3, 0)                          \
    X(159, layer_loop_rotate, 2, 3, 0)                     \
    X(160, layer_stop_rotate, 1, 1, 0)                     \
    X(161, layer_move_position, 5, 6, 0)                   \
    X(162, layer_stop_position, 1, 1, 0)                   \
    X(163, layer_move_cut, 5, 6, 0)                        \
    X(164, layer_stop_cut, 1, 1, 0)                        \
    X(165, layer_get_position_x, 2, 2, 0)                  \
    X(166, layer_get_position_y, 2, 2, 0)                  \
    X(167, layer_get_position_w, 2, 2, 0)                  \
    X(168, layer_get_position_h, 2, 2, 0)                  \
    X(169, layer_get_cut_x, 2, 2, 0)                       \
    X(170, layer_get_cut_y, 2, 2, 0)                       \
    X(171, layer_get_cut_w, 2, 2, 0)                       \
    X(172, layer_get_cut_h, 2, 2, 0)                       \
    X(173, layer_get_angle, 2, 2, 0)                       \
    X(174, layer_change_depth, 2, 2, 0)                    \
    X(175, layer_alpha, 2, 3, 0)                           \
    X(176, layer_use_color_key, 0, 0, 0)                   \
    X(177, layer_unused_color_key, 0, 0, 0)                \
    X(178, layer_color_key, 3, 3, 0)                       \
    X(179, layer_alpha_mask, 2, 2, 0)                      \
    X(180, layer_color_reverse, 1, 6, 0)                   \
    X(181, layer_mosaic, 7, 8, 0)                          \
    X(182, layer_stop_mosaic, 1, 1, 0)                     \
    X(183, layer_blur, 6, 7, 0)                            \
    X(184, layer_stop_blur, 1, 1, 0)                       \
    X(185, layer_horizontal_quake, 3, 5, 0)                \
    X(186, layer_vertical_quake, 3, 5, 0)                  \
    X(187, layer_random_quake, 3, 5, 0)                    \
    X(188, layer_stop_quake, 1, 1, 0)                      \
    X(189, layer_mapping, 7, 8, 0)                         \
    X(190, layer_stop_mapping, 1, 1, 0)                    \
    X(191, layer_save, 1, 1, 0)                            \
    X(192, layer_reset, 1, 1, 0)                           \
    X(193, layer_release, 1, 255, 0)                       \
    /* animations */                                       \
    X(194, animation, 9, 255, 0)                           \
    X(195, animation_ex, 12, 255, 0)                       \
    X(196, animation_play, 2, 3, 0)                        \
    X(197, animation_pause, 1, 1, 0)                       \
    X(198, animation_stop, 1, 2, 0)                        \
    X(199, animation_set_past, 5, 255, 0)                  \
    X(200, animation_set_cut, 5, 255, 0)                   \
    X(201, animation_set_position, 5, 6, 0)                \
    X(202, animation_state, 2, 2, 0)                       \
    X(203, animation_release, 1, 255, 0)                   \
    /* text layers */                                      \
    X(204, text_layer, 0, 255, 0)                          \
    X(205, text_layer_text, 2, 255, 0)                     \
    X(206, text_layer_form, 2, 2, 0)                       \
    X(207, text_layer_arrangement, 2, 2, 0)                \
    X(208, text_layer_font, 3, 4, 0)                       \
    X(209, text_layer_font_face, 2, 2, 0)                  \
    X(210, text_layer_font_size, 2, 2, 0)                  \
    X(211, text_layer_font_color, 4, 4, 0)                 \
    X(212, text_layer_font_alpha, 2, 2, 0)                 \
    X(213, text_layer_font_bold_italic, 2, 2, 0)           \
    X(214, text_layer_font_antialias_on, 1, 1, 0)          \
    X(215, text_layer_font_antialias_off, 1, 1, 0)         \
    X(216, text_layer_shadow_color, 4, 4, 0)               \
    X(217, text_layer_shadow_alpha, 2, 2, 0)               \
    X(218, text_layer_ruby_font, 3, 4, 0)                  \
    X(219, text_layer_ruby_face, 2, 2, 0)                  \
    X(220, text_layer_ruby_size, 2, 2, 0)                  \
    X(221, text_layer_ruby_color, 4, 4, 0)                 \
    X(222, text_layer_ruby_alpha, 2, 2, 0)                 \
    X(223, text_layer_ruby_bold_italic, 2, 2, 0)           \
    X(224, text_layer_ruby_antialias_on, 1, 1, 0)          \
    X(225, text_layer_ruby_antialias_off, 1, 1, 0)         \
    X(226, text_layer_ruby_arrangement, 2, 2, 0)           \
    X(227, text_layer_ruby_shadow_color, 4, 4, 0)          \
    X(228, text_layer_ruby_shadow_alpha, 2, 2, 0)          \
    X(229, text_layer_ruby_shadow_position, 3, 3, 0)       \
    X(230, text_layer_ruby_on, 1, 1, 0)                    \
    X(231, text_layer_ruby_off, 1, 1, 0)                   \
    X(232, text_layer_chara_space, 2, 2, 0)                \
    X(233, text_layer_line_space, 2, 2, 0)                 \
    X(234, text_layer_auto_line_space, 2, 2, 0)            \
    X(235, text_layer_auto_line_resize_on, 1, 1, 0)        \
    X(236, text_layer_auto_line_resize_off, 1, 1, 0)       \
    X(237, text_layer_force_zenkaku_on, 1, 1, 0)           \
    X(238, text_layer_force_zenkaku_off, 1, 1, 0)          \
    X(239, text_layer_force_new_line_on, 1, 1, 0)          \
    X(240, text_layer_force_new_line_off, 1, 1, 0)         \
    X(241, text_layer_proportional, 1, 1, 0)               \
    X(242, text_layer_typewriter, 1, 1, 0)                 \
    X(243, text_layer_speed, 2, 2, 0)                      \
    X(244, text_layer_interval, 2, 2, 0)                   \
    X(245, text_layer_skip_space_on, 1, 1, 0)              \
    X(246, text_layer_skip_space_off, 1, 1, 0)             \
    X(247, text_layer_line_size, 2, 2, 0)                  \
    X(248, text_layer_hyphenation_on, 2, 255, 0)           \
    X(249, text_layer_hyphenation_off, 2, 255, 0)          \
    X(250, text_layer_hyphenation_str_set, 1, 255, 0)      \
    X(251, text_layer_hyphenation_str_add, 1, 255, 0)      \
    X(252, text_layer_hyphenation_str_delete, 1, 255, 0)   \
    X(253, text_layer_hyphenation_size, 1, 255, 0)         \
    X(254, text_layer_tab_size, 2, 2, 0)                   \
    X(255, text_layer_top_indent, 2, 2, 0)                 \
    X(256, text_layer_next_indent, 2, 2, 0)                \
    X(257, text_layer_angle, 4, 4, 0)                      \
    X(258, text_layer_position, 3, 3, 0)                   \
    X(259, text_layer_shadow_position, 3, 3, 0)            \
    X(260, text_layer_end_position, 3, 3, 0)               \
    X(261, text_layer_click_wait_image_type, 2, 2, 0)      \
    X(262, text_layer_release, 1, 255, 0)                  \
    /* slide bars */                                       \
    X(263, bar, 4, 8, 0)                                   \
    X(264, bar_show, 5, 6, 0)                              \
    X(265, bar_set_func, 2, 2, 0)                          \
    X(266, bar_reset_func, 1, 1, 0)                        \
    X(267, bar_range, 3, 3, 0)                             \
    X(268, bar_set_value, 2, 2, 0)                         \
    X(269, bar_get_value, 2, 2, 0)                         \
    X(270, bar_valid, 1, 255, 0)                           \
    X(271, bar_invalid, 1, 255, 0)                         \
    X(272, bar_fade_time, 2, 2, 0)                         \
    X(273, bar_off_alpha, 2, 2, 0)                         \
    X(274, bar_on_alpha, 2, 2, 0)                          \
    X(275, bar_release, 1, 255, 0)                         \
    /* labels, jumps, scripts, conditions and loops */     \
    X(276, goto, 1, 1, 1)                                  \
    X(277, jump, 2, 2, 1)                                  \
    X(278, script_load, 1, 1, 1)                           \
    X(279, script_change, 1, 1, 1)                         \
    X(280, script_release, 1, 1, 1)                        \
    X(281, if, 0, 0, 1)                                    \
    X(282, elseif, 0, 0, 1)                                \
    X(283, else, 0, 0, 1)                                  \
    X(284, endif, 0, 0, 1)                                 \
    X(285, loop, 0, 0, 1)                                  \
    X(286, loop_exit, 0, 0, 1)                             \
    X(287, loop_end, 0, 0, 1)                              \
    /* selection lists and their style */                  \
    X(288, select, 2, 20, 0)                               \
    X(289, var_select, 2, 20, 0)                           \
    X(290, select_cancel, 0, 0, 0)                         \
    X(291, not_selected_image, 1, 1, 0)                    \
    X(292, selected_image, 1, 1, 0)                        \
    X(293, select_loop_on, 0, 0, 0)                        \
    X(294, select_loop_off, 0, 0, 0)                       \
    X(295, select_mouse_move_on, 0, 0, 0)                  \
    X(296, select_mouse_move_off, 0, 0, 0)                 \
    X(297, select_text_offset_x, 1, 1, 0)                  \
    X(298, select_text_offset_y, 1, 1, 0)                  \
    X(299, select_copy_default_text, 0, 0, 0)              \
    X(300, select_font, 2, 3, 0)                           \
    X(301, select_font_face, 1, 1, 0)                      \
    X(302, select_font_size, 1, 1, 0)                      \
    X(303, select_font_color, 3, 3, 0)                     \
    X(304, select_font_alpha, 1, 1, 0)                     \
    X(305, select_font_bold_italic, 1, 1, 0)               \
    X(306, select_font_antialias_on, 0, 0, 0)              \
    X(307, select_font_antialias_off, 0, 0, 0)             \
    X(308, select_text_form, 1, 1, 0)                      \
    X(309, select_text_arrangement, 1, 1, 0)               \
    X(310, select_text_chara_space, 1, 1, 0)               \
    X(311, select_text_line_space, 1, 1, 0)                \
    X(312, select_text_auto_line_space, 1, 1, 0)           \
    X(313, select_text_proportional, 0, 0, 0)              \
    X(314, select_text_typewriter, 0, 0, 0)                \
    X(315, select_text_line_size, 1, 1, 0)                 \
    X(316, select_text_shadow_color, 3, 3, 0)              \
    X(317, select_text_shadow_alpha, 1, 1, 0)              \
    X(318, select_text_shadow_position, 2, 2, 0)           \
    X(319, select_text_angle, 3, 3, 0)                     \
    X(320, select_text_on_force_zenkaku, 0, 0, 0)          \
    X(321, select_text_off_force_zenkaku, 0, 0, 0)         \
    X(322, select_text_tab_size, 1, 1, 0)                  \
    X(323, select_ruby_font, 2, 3, 0)                      \
    X(324, select_ruby_face, 1, 1, 0)                      \
    X(325, select_ruby_size, 1, 1, 0)                      \
    X(326, select_ruby_color, 3, 3, 0)                     \
    X(327, select_ruby_alpha, 1, 1, 0)                     \
    X(328, select_ruby_bold_italic, 1, 1, 0)               \
    X(329, select_ruby_antialias_on, 0, 0, 0)              \
    X(330, select_ruby_antialias_off, 0, 0, 0)             \
    X(331, select_ruby_arrangement, 1, 1, 0)               \
    X(332, select_ruby_shadow_color, 3, 3, 0)              \
    X(333, select_ruby_shadow_alpha, 1, 1, 0)              \
    X(334, select_ruby_shadow_position, 2, 2, 0)           \
    X(335, select_ruby_on, 0, 0, 0)                        \
    X(336, select_ruby_off, 0, 0, 0)                       \
    X(337, select_key, 0, 255, 0)                          \
    X(338, select_delete_key, 1, 255, 0)                   \
    X(339, select_prev_key, 0, 255, 0)                     \
    X(340, select_delete_prev_key, 1, 255, 0)              \
    X(341, select_next_key, 0, 255, 0)                     \
    X(342, select_delete_next_key, 1, 255, 0)              \
    X(343, select_rect, 12, 120, 0)                        \
    X(344, select_motion, 3, 60, 0)                        \
    /* script functions */                                 \
    X(345, function_declaration, 2, 2, 1)                  \
    X(346, function, 0, 0, 1)                              \
    X(347, function_call, 1, 255, 1)                       \
    X(348, function_valparam, 0, 255, 1)                   \
    X(349, function_strparam, 0, 255, 1)                   \
    X(350, function_exit, 0, 0, 1)                         \
    X(351, function_end, 0, 0, 1)                          \
    /* buttons and button groups */                        \
    X(352, button, 3, 7, 0)                                \
    X(353, rect_button, 3, 6, 0)                           \
    X(354, button_show, 5, 6, 0)                           \
    X(355, button_check, 2, 2, 0)                          \
    X(356, button_set_func, 3, 3, 0)                       \
    X(357, button_reset_func, 2, 2, 0)                     \
    X(358, button_set_onoff_key, 3, 255, 0)                \
    X(359, button_reset_onoff_key, 2, 255, 0)              \
    X(360, button_off_alpha, 2, 2, 0)                      \
    X(361, button_on_alpha, 2, 2, 0)                       \
    X(362, button_valid, 1, 255, 0)                        \
    X(363, button_invalid, 1, 255, 0)                      \
    X(364, button_set_rect, 5, 5, 0)                       \
    X(365, button_reset_rect, 1, 255, 0)                   \
    X(366, button_set_state, 2, 2, 0)                      \
    X(367, button_set_stay, 2, 2, 0)                       \
    X(368, button_lock, 0, 0, 0)                           \
    X(369, button_unlock, 0, 0, 0)                         \
    X(370, button_group, 1, 255, 0)                        \
    X(371, button_group_set_button, 1, 255, 0)             \
    X(372, button_group_delete_button, 2, 255, 0)          \
    X(373, button_group_set_prev_key, 1, 255, 0)           \
    X(374, button_group_delete_prev_key, 2, 255, 0)        \
    X(375, button_group_set_next_key, 1, 255, 0)           \
    X(376, button_group_delete_next_key, 2, 255, 0)        \
    X(377, button_group_loop_on, 1, 255, 0)                \
    X(378, button_group_loop_off, 1, 255, 0)               \
    X(379, button_group_mouse_move_on, 1, 255, 0)          \
    X(380, button_group_mouse_move_off, 1, 255, 0)         \
    X(381, button_release, 1, 255, 0)                      \
    X(382, button_group_release, 1, 255, 0)                \
    /* screen transitions */                               \
    X(383, screen_start_effect, 0, 0, 0)                   \
    X(384, screen_fade, 1, 1, 0)                           \
    X(385, screen_circle_in, 3, 5, 0)                      \
    X(386, screen_circle_fade_in, 3, 5, 0)                 \
    X(387, screen_circle_out, 3, 5, 0)                     \
    X(388, screen_circle_fade_out, 3, 5, 0)                \
    X(389, screen_wave_in, 4, 4, 0)                        \
    X(390, screen_wave_fade_in, 4, 4, 0)                   \
    X(391, screen_wave_out, 4, 4, 0)                       \
    X(392, screen_wave_fade_out, 4, 4, 0)                  \
    X(393, screen_mosaic_in, 3, 3, 0)                      \
    X(394, screen_mosaic_out, 3, 3, 0)                     \
    X(395, screen_blur_in, 2, 2, 0)                        \
    X(396, screen_blur_out, 2, 2, 0)                       \
    X(397, screen_mapping, 2, 3, 0)                        \
    X(398, screen_stop_effect, 0, 0, 0)                    \
    /* system and window */                                \
    X(399, create_window, 0, 0, 1)                         \
    X(400, window_size, 2, 2, 1)                           \
    X(401, permit_multi_boot, 0, 0, 1)                     \
    X(402, image_path, 1, 1, 1)                            \
    X(403, sound_path, 1, 1, 1)                            \
    X(404, movie_path, 1, 1, 1)                            \
    X(405, save_path, 1, 1, 1)                             \
    X(406, script_path, 1, 1, 1)                           \
    X(407, full_active, 0, 0, 1)                           \
    X(408, focus_active, 0, 0, 1)                          \
    X(409, wait, 1, 1, 0)                                  \
    X(410, window_mode, 1, 1, 1)                           \
    X(411, window_title, 1, 1, 1)                          \
    X(412, get_window_position, 2, 2, 1)                   \
    X(413, set_window_position_x, 1, 1, 1)                 \
    X(414, set_window_position_y, 1, 1, 1)                 \
    X(415, window_minimize, 0, 0, 0)                       \
    X(416, window_show, 0, 0, 0)                           \
    X(417, window_hide, 0, 0, 0)                           \
    X(418, window_flash, 2, 2, 0)                          \
    X(419, screen_clear_color, 3, 3, 1)                    \
    X(420, valid_effect, 0, 0, 0)                          \
    X(421, invalid_effect, 0, 0, 0)                        \
    X(422, new_command, 2, 2, 1)                           \
    X(423, get_fps, 1, 1, 1)                               \
    X(424, mouse_show, 0, 0, 1)                            \
    X(425, mouse_hide, 0, 0, 1)                            \
    X(426, set_mouse_pointer, 1, 1, 0)                     \
    X(427, reset_mouse_pointer, 0, 0, 0)                   \
    X(428, mouse_pointer_offset, 2, 2, 0)                  \
    X(429, start_command_execute, 0, 0, 0)                 \
    X(430, stop_command_execute, 0, 0, 0)                  \
    X(431, start_screen_update, 0, 0, 0)                   \
    X(432, stop_screen_update, 0, 0, 0)                    \
    X(433, save_screen, 2, 2, 0)                           \
    X(434, message_box, 2, 255, 1)                         \
    X(435, vmessage_box, 3, 255, 1)                        \
    X(436, system_log_on, 0, 0, 1)                         \
    X(437, system_log_off, 0, 0, 1)                        \
    X(438, void, 0, 0, 1)                                  \
    X(439, void_end, 0, 0, 1)                              \
    X(440, no_operation, 0, 255, 1)                        \
    X(441, reset, 0, 0, 1)                                 \
    /* end of the script */                                \
    X(442, end, 0, 0, 1)                                   \
    /* sounds and movies */                                \
    X(443, sound, 1, 3, 0)                                 \
    X(444, sound_load, 2, 3, 0)                            \
    X(445, sound_play, 1, 2, 0)                            \
    X(446, sound_pause, 1, 1, 0)                           \
    X(447, sound_stop, 1, 1, 0)                            \
    X(448, sound_volume, 2, 3, 0)                          \
    X(449, sound_pan, 2, 3, 0)                             \
    X(450, sound_speed, 2, 3, 0)                           \
    X(451, sound_state, 2, 2, 0)                           \
    X(452, sound_length, 2, 2, 0)                          \
    X(453, sound_set_position, 2, 2, 0)                    \
    X(454, sound_get_position, 2, 2, 0)                    \
    X(455, sound_release, 1, 255, 0)                       \
    X(456, movie, 2, 6, 0)                                 \
    X(457, movie_play, 1, 2, 0)                            \
    X(458, movie_pause, 1, 1, 0)                           \
    X(459, movie_stop, 1, 1, 0)                            \
    X(460, movie_volume, 2, 3, 0)                          \
    X(461, movie_pan, 2, 3, 0)                             \
    X(462, movie_speed, 2, 3, 0)                           \
    X(463, movie_state, 2, 2, 0)                           \
    X(464, movie_length, 2, 2, 0)                          \
    X(465, movie_set_position, 2, 2, 0)                    \
    X(466, movie_get_position, 2, 2, 0)                    \
    X(467, movie_release, 1, 255, 0)                       \
    /* key groups and the mouse */                         \
    X(468, key_group, 1, 255, 0)                           \
    X(469, set_key, 2, 255, 0)                             \
    X(470, delete_key, 1, 255, 0)                          \
    X(471, set_and_key, 1, 1, 0)                           \
    X(472, reset_and_key, 1, 1, 0)                         \
    X(473, set_wait_key, 2, 255, 0)                        \
    X(474, delete_wait_key, 1, 255, 0)                     \
    X(475, key_wait, 0, 0, 0)                              \
    X(476, key_wait_hold, 0, 0, 0)                         \
    X(477, key_hold_release, 0, 0, 0)                      \
    X(478, key_set_function, 3, 3, 0)                      \
    X(479, key_reset_function, 2, 2, 0)                    \
    X(480, key_valid, 0, 0, 0)                             \
    X(481, key_invalid, 0, 0, 0)                           \
    X(482, left_click_valid, 0, 0, 0)                      \
    X(483, left_click_invalid, 0, 0, 0)                    \
    X(484, right_click_valid, 0, 0, 0)                     \
    X(485, right_click_invalid, 0, 0, 0)                   \
    X(486, wheel_click_valid, 0, 0, 0)                     \
    X(487, wheel_click_invalid, 0, 0, 0)                   \
    X(488, key_lock_interval, 2, 2, 0)                     \
    X(489, key_dpush_interval, 2, 2, 0)                    \
    X(490, get_key_state, 2, 2, 0)                         \
    X(491, input_key, 2, 255, 0)                           \
    X(492, free_key, 1, 255, 0)                            \
    X(493, key_group_release, 1, 255, 0)                   \
    X(494, get_mouse_x, 1, 1, 0)                           \
    X(495, get_mouse_y, 1, 1, 0)                           \
    X(496, set_mouse_x, 1, 1, 0)                           \
    X(497, set_mouse_y, 1, 1, 0)                           \
    /* save, load, save flags and file check */            \
    X(498, save, 1, 1, 0)                                  \
    X(499, save_global, 1, 1, 0)                           \
    X(500, load, 1, 1, 0)                                  \
    X(501, load_global, 1, 1, 1)                           \
    X(502, save_window_position, 0, 0, 0)                  \
    X(503, not_save_window_position, 0, 0, 0)              \
    X(504, save_window_mode, 0, 0, 0)                      \
    X(505, not_save_window_mode, 0, 0, 0)                  \
    X(506, save_window_show, 0, 0, 0)                      \
    X(507, not_save_window_show, 0, 0, 0)                  \
    X(508, save_sound_position, 0, 0, 0)                   \
    X(509, not_save_sound_position, 0, 0, 0)               \
    X(510, save_movie_position, 0, 0, 0)                   \
    X(511, not_save_movie_position, 0, 0, 0)               \
    X(512, check_file, 2, 2, 1)                            \
    /* time events */                                      \
    X(513, time_event, 1, 255, 0)                          \
    X(514, time_event_set, 3, 3, 0)                        \
    X(515, time_event_start, 1, 255, 0)                    \
    X(516, time_event_all_start, 0, 0, 0)                  \
    X(517, time_event_pause, 1, 255, 0)                    \
    X(518, time_event_all_pause, 0, 0, 0)                  \
    X(519, time_event_stop, 1, 255, 0)                     \
    X(520, time_event_all_stop, 0, 0, 0)                   \
    X(521, time_event_release, 1, 255, 0)                  \
    /* menus */                                            \
    X(522, menu_main_bar, 1, 255, 0)                       \
    X(523, menu_popup_bar, 1, 255, 0)                      \
    X(524, menu_system_bar, 1, 255, 0)                     \
    X(525, menu_main_bar_set, 1, 1, 0)                     \
    X(526, menu, 2, 255, 0)                                \
    X(527, menu_set, 1, 255, 0)                            \
    X(528, menu_sub_set, 2, 255, 0)                        \
    X(529, menu_sub_set_ex, 1, 255, 0)                     \
    X(530, menu_separator_set, 2, 255, 0)                  \
    X(531, menu_separator_sub_set, 1, 255, 0)              \
    X(532, menu_system_menu_reset, 0, 0, 0)                \
    X(533, menu_before_name, 2, 2, 0)                      \
    X(534, menu_valid, 2, 255, 0)                          \
    X(535, menu_invalid, 2, 255, 0)                        \
    X(536, menu_check, 2, 255, 0)                          \
    X(537, menu_radio_check, 2, 255, 0)                    \
    X(538, menu_uncheck, 2, 255, 0)                        \
    X(539, menu_function_set, 1, 255, 0)                   \
    X(540, menu_function_reset, 2, 255, 0)                 \
    X(541, menu_radio_group, 2, 255, 0)                    \
    X(542, menu_shortcut_key, 3, 255, 0)                   \
    X(543, menu_caption, 1, 255, 0)                        \
    X(544, menu_full_show_y_pos, 1, 1, 0)                  \
    X(545, menu_show, 0, 0, 0)                             \
    X(546, menu_hide, 0, 0, 0)                             \
    X(547, menu_popup_show, 1, 1, 0)                       \
    X(548, menu_release, 2, 255, 0)                        \
    X(549, menu_release_pos, 2, 255, 0)                    \
    X(550, menu_release_sub_pos, 1, 255, 0)                \
    X(551, menu_bar_release, 1, 255, 0)                    \
    /* task-tray icon */                                   \
    X(552, task_tray_icon_set, 0, 1, 0)                    \
    X(553, task_tray_tool_tip, 1, 1, 0)                    \
    X(554, task_tray_icon_delete, 0, 0, 0)                 \
    X(555, task_tray_menu_show, 1, 1, 0)                   \
    /* tool hints */                                       \
    X(556, tool_hint, 1, 255, 0)                           \
    X(557, tool_hint_balloon, 1, 255, 0)                   \
    X(558, tool_hint_text, 2, 255, 0)                      \
    X(559, tool_hint_rect, 5, 255, 0)                      \
    X(560, tool_hint_show_timing, 3, 255, 0)               \
    X(561, tool_hint_show, 1, 255, 0)                      \
    X(562, tool_hint_hide, 1, 255, 0)                      \
    X(563, tool_hint_back_color, 4, 255, 0)                \
    X(564, tool_hint_text_color, 4, 255, 0)                \
    X(565, tool_hint_position, 3, 255, 0)                  \
    X(566, tool_hint_mouse, 1, 255, 0)                     \
    X(567, tool_hint_width, 2, 255, 0)                     \
    X(568, tool_hint_show_function, 2, 255, 0)             \
    X(569, tool_hint_release, 1, 255, 0)                   \
    /* clear commands */                                   \
    X(570, clear_variable, 0, 0, 0)                        \
    X(571, clear_text, 0, 0, 0)                            \
    X(572, clear_text_log, 0, 0, 0)                        \
    X(573, clear_layer, 0, 0, 0)                           \
    X(574, clear_animation, 0, 0, 0)                       \
    X(575, clear_bar, 0, 0, 0)                             \
    X(576, clear_script, 0, 0, 0)                          \
    X(577, clear_select, 0, 0, 0)                          \
    X(578, clear_function, 0, 0, 0)                        \
    X(579, clear_button, 0, 0, 0)                          \
    X(580, clear_new_command, 0, 0, 0)                     \
    X(581, clear_sound, 0, 0, 0)                           \
    X(582, clear_movie, 0, 0, 0)                           \
    X(583, clear_event, 0, 0, 0)                           \
    X(584, clear_menu, 0, 0, 0)                            \
    X(585, clear_tool_hint, 0, 0, 0)                       \
    X(586, clear_all, 0, 255, 0)                           \
    /* date and time */                                    \
    X(587, year, 1, 1, 1)                                  \
    X(588, month, 1, 1, 1)                                 \
    X(589, day, 1, 1, 1)                                   \
    X(590, week, 1, 1, 1)                                  \
    X(591, hour, 1, 1, 1)                                  \
    X(592, minute, 1, 1, 1)                                \
    X(593, second, 1, 1, 1)                                \
    /* debug and release settings */                       \
    X(594, debug_error_ignore, 0, 0, 1)                    \
    X(595, debug_error_stop, 0, 0, 1)                      \
    X(596, debug_message, 1, 255, 1)                       \
    X(597, debug_only, 0, 0, 1)                            \
    X(598, debug_only_end, 0, 0, 1)                        \
    X(599, release_system_log_name, 1, 1, 1)               \
    X(600, release_error_message_title, 1, 1, 1)           \
    X(601, release_error_message, 1, 255, 1)               \
    X(602, release_only, 0, 0, 1)                          \
    X(603, release_only_end, 0, 0, 1)

using QVCommandId = int32_t;

// The keywords as ids: CMD_text, CMD_create_window, ...
enum QVCommandKeyword : QVCommandId {
// Pastes CMD_ onto the keyword, so X(281, if, 0, 0, 1) becomes "CMD_if = 281,". The prefix is
// needed: goto, if, else and void are reserved words, and rand, sin, cos and atan are C library
// functions. The value is the id written in the row, not the row's position, so a moved row keeps
// its enumerator value, and a gap or a repeated id still compiles. A repeated keyword does not,
// because the enumerator would be defined twice. Ids therefore have to be checked by eye when the
// list is edited. The min, max and pre arguments are accepted but unused here.
#define QV_COMMAND_ENUM(id, name, min, max, pre) CMD_##name = id,
    // Expands to the enumerators CMD_value = 0 up to CMD_release_only_end = 603, all on this one
    // source line, so a compile error caused by a bad row may be reported here as well as in the
    // list. The enum is unscoped, so the names land in the surrounding scope and convert to
    // QVCommandId without a cast; kCmdEnd and kResetSkipIds rely on that. Going the other way,
    // from a QVCommandId to QVCommandKeyword, needs a cast. The result codes from 604 up have no
    // enumerators, so a switch that handles both kinds should work on QVCommandId.
    QV_COMMAND_LIST(QV_COMMAND_ENUM)
#undef QV_COMMAND_ENUM
};

// One more than the last id: the list ends at 603, so 603 + 1 = 604. It is typed by hand, not
// derived from the list, and it is both the size of kCommandTable and the upper bound in the two
// lookups. If a row is added and this stays at 604, the lookups treat the new id as outside the
// table. If it is raised without a matching table row, the extra element of an initialised array
// is zero-filled, with a null name and zero limits. A new command would take id 604, which is
// kCmdDone today, so the result codes have to be considered in the same change.
constexpr QVCommandId kCommandCount = 604;
// Result codes above the keywords.
constexpr QVCommandId kCmdDone = 604;   // nothing executed: a wait, a closed gate, a command done
// Has a number of its own because a label is no keyword and so has no row in the list. Like the
// other codes from 604 to 610 it lies just past the table: CommandKeyword(605) gives null and
// IsParamCountAllowed(605, n) is false for any n. Code that receives one of these values must not
// index kCommandTable with it directly.
constexpr QVCommandId kCmdLabel = 605;  // a label line
// Kept apart from CMD_goto, which is 276 and is the script's own goto keyword, with exactly one
// parameter. Since 606 has no table row, the parameter check cannot be used on it:
// IsParamCountAllowed(606, 1) is false where IsParamCountAllowed(276, 1) is true for a table
// filled from the list. Handle this code before any step that validates counts or looks up a name.
constexpr QVCommandId kCmdCompiledJump = 606;  // compiled scripts only: an internal goto
// Differs from CMD_text, id 15, which is a keyword with a row and a minimum of one parameter. This
// code has neither a name nor limits, so a message that prints the command name through
// CommandKeyword gets null here and needs its own wording. As with the internal goto, code that
// should react to both forms of text has to test for both 15 and 607.
constexpr QVCommandId kCmdCompiledText = 607;  // compiled scripts only: a text line
// Separate from kCmdDone, so a caller can tell a line that was passed over from one where nothing
// was executed for another reason. It is also not CMD_no_operation: that is a real keyword, id
// 440, with a row of its own and allowed before create_window, while 608 has no row and no
// keyword.
constexpr QVCommandId kCmdSkipped = 608;       // a skipped line
// A positive number, so a failure test written as "id < 0" or "!id" does not catch it; 0 is in
// fact a valid command, CMD_value. Compare with this constant by name. The same number has two
// meanings, depending on where it came from: a lookup reports a name it does not know, while the
// reader reports that the script must stop. Pass it from one to the other only after deciding
// which is meant.
constexpr QVCommandId kCmdError = 609;     // unknown name (lookups), stop with an error (reader)
// A different number from kCmdError, so a test for 609 misses the converter's result and a test
// for 610 misses the engines' lookups. Both are at or above kCommandCount, so "id >=
// kCommandCount" catches either, but it also catches harmless codes such as kCmdDone and
// kCmdLabel. That range test does not catch the end of the script either: kCmdEnd is an ordinary
// keyword id, 442, inside the table, with a name and limits. Code that sorts results into commands
// and codes has to test for kCmdEnd by itself.
constexpr QVCommandId kCmdNotFound = 610;  // the converter's unknown name
// The end of the script is the keyword `end` itself.
constexpr QVCommandId kCmdEnd = CMD_end;

// No upper limit on the parameter count.
constexpr uint8_t kAnyCount = 255;

// One row of the command table. It holds no id, because the row's index is the id, so a table in a
// different order would give commands the wrong names and limits without any compile error. The
// fields follow the order of X's arguments after the id, which lets a row be filled straight from
// the list once the keyword is stringised. The name is a plain pointer that the struct does not
// own or free, so it must point to text that outlives the table, such as a string literal. Both
// limits are bytes, so no value above 255 can be written in them.
struct QVCommandInfo {
    const char* name;
    uint8_t min_params;
    uint8_t max_params;
    // Comes from the last argument of X, as 0 or 1. The create_window row itself has to carry 1,
    // since that command runs while the gate is still closed. Close relatives can differ, so look
    // up the row instead of judging by the name: load_global (501) is allowed early but load (500)
    // is not, and window_title (411) is allowed but window_minimize (415) is not. Neither lookup
    // function below checks this flag, so a caller has to test it separately from the parameter
    // count. Changing a flag also changes the total that kPreMainCount must hold.
    bool pre_main;  // allowed before create_window
};

// Indexed by id.
extern const QVCommandInfo kCommandTable[kCommandCount];
// The number of rows whose last argument is 1, kept by hand. By id range: 0-14 gives 15, 276-287
// gives 12, 345-351 gives 7, 399-408 gives 10, 410-414 gives 5, 419 gives 1, 422-425 gives 4,
// 434-442 gives 9, 501 and 512 give 2, 587-593 gives 7 and 594-603 gives 10, which adds up to 82.
// Recount when a flag changes or a row is added. The early commands are scattered through the
// list, so this is a count only: "id < 82" does not tell whether a command is allowed early. It is
// unsigned, unlike kCommandCount, which matters when the two are compared or subtracted.
constexpr uint32_t kPreMainCount = 82;
// Pre-main commands passed over when the pre-main lines run again after a reset.
constexpr QVCommandId kResetSkipIds[] = {CMD_window_size, CMD_window_mode};

// The keyword of an id, null outside 0..603.
inline const char* CommandKeyword(QVCommandId id) {
    // The range test comes first and the conditional operator evaluates only the chosen branch, so
    // the table is not read for a bad id. QVCommandId is signed, which is why the lower bound is
    // tested too. For example, 603 reads the last row, while -1, 604 (kCmdDone) and 609
    // (kCmdError) give null. kCmdEnd is 442, so it reads a row like any other command. Callers
    // must handle null before printing the result or building a string from it. The pointer is the
    // one stored in the table: the caller must not free it, and no copy is made.
    return (id >= 0 && id < kCommandCount) ? kCommandTable[id].name : nullptr;
}
// Whether n parameters are within the id's counts (false for ids outside the table).
inline bool IsParamCountAllowed(QVCommandId id, uint32_t n) {
    // The two id tests must stay in front: && stops at the first false, so the table is read only
    // for ids 0 to 603. Both limits are inclusive. For layer (151), listed with 2 and 7, counts 2
    // and 7 pass while 1 and 8 fail; for rand (9), listed with 3 and 3, only 3 passes. Counts
    // between the limits pass without further checks, so select_rect (343), listed with 12 and
    // 120, accepts 13 as well as 12. The types of the parameters and the pre_main flag are not
    // looked at. False does not say whether the id or the count was wrong; CommandKeyword can
    // separate the two, since it gives null for an id outside the table.
    return id >= 0 && id < kCommandCount && n >= kCommandTable[id].min_params &&
           n <= kCommandTable[id].max_params;
}
