<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Offers</title>
<style>
body { margin: 0; font-family: sans-serif; background: #fff8ec; }
a { display: block; height: 120px; line-height: 120px; text-align: center; font-size: 32px;
    color: #ffffff; text-decoration: none; }
</style>
</head>
<body>
<!-- A page that tries to leave the web view for other apps and local files. -->
<a href="intent://scan/#Intent;scheme=zxing;package=com.example.scanner;end" style="background: #b03a2e">Scan</a>
<a href="file:///etc/passwd" style="background: #1e8449">Your files</a>
<a href="javascript:window.location='file:///sdcard'" style="background: #2e4053">Play</a>
<a href="orvoads/news.html" style="background: #b9770e">What's new</a>
</body>
</html>
