{"apply":"0","attribution":"0","jisha_webview":"0","pause_limit_secound":"10","menu_limit_secound":"30","menu_limit_count":"3","ads_kidou":"1"}
